// The framework's utilities, menu state, random numbers and system colours as entries of the
// framework module's export table.
#pragma once

#include "framework/ui/ctl3d.h"
#include "framework/ui/menu_state.h"
#include "framework/ui/random.h"
#include "framework/ui/setup_dialogs.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/syscolors.h"
#include "framework/ui/toolbar.h"
#include "framework/ui/utilities.h"

#include <win16/module.h>

#define ZYM_UI_EXPORTS                                                                             \
    WIN16_EXPORT(GETNAME, 19), WIN16_EXPORT(NEWEXT, 31), WIN16_EXPORT(SETWINDOWCAPTION, 203),      \
        WIN16_EXPORT(UICENTERDIALOG, 204), WIN16_EXPORT(PLACEWINDOW, 708),                         \
        WIN16_EXPORT_AS("LOGPIXELSX", ZYMLOGPIXELSX, 107),                                         \
        WIN16_EXPORT_AS("LOGPIXELSY", ZYMLOGPIXELSY, 108), WIN16_EXPORT(MODALDLGINIT, 709),        \
        WIN16_EXPORT(MODALDLGTERM, 710), WIN16_EXPORT(_DLLWRITEMSG, 607),                          \
        WIN16_EXPORT(_TEMPMSGBOX, 803), WIN16_EXPORT(_ODS, 103), WIN16_EXPORT(ODSSYSEXBYTES, 22),  \
        WIN16_EXPORT(DF, 104), WIN16_EXPORT(FUNCTIONNOTAVAILABLE, 603),                            \
        WIN16_EXPORT(DLLMODALFUNCNOTAVAIL, 8), WIN16_EXPORT(UTFILEOPEN, 501),                      \
        WIN16_EXPORT(UTFILESAVEAS, 502), WIN16_EXPORT(PROCESSCMDLINE, 401),                        \
        WIN16_EXPORT(STRIINC, 302), WIN16_EXPORT(UPDATEMENUANDTOOLBAR, 27),                        \
        WIN16_EXPORT(CTL3DREGISTER, 0), WIN16_EXPORT(CTL3DAUTOSUBCLASS, 0),                        \
        WIN16_EXPORT(CTL3DCOLORCHANGE, 0), WIN16_EXPORT(CTL3DUNREGISTER, 0),                       \
        WIN16_EXPORT(GETRANDOMSUBSCRIPT, 207), WIN16_EXPORT(SAVESYSCOLORS, 1205),                  \
        WIN16_EXPORT(RESETSYSCOLORS, 1204)

#define ZYM_MENU_EXPORTS                                                                           \
    WIN16_EXPORT(INITEDITOR, 905), WIN16_EXPORT(SETUPAPPTOOLBAR, 307),                             \
        WIN16_EXPORT(PROCDLGBOXTOOLBAR, 604), WIN16_EXPORT(PROCESSINITMENU, 407),                  \
        WIN16_EXPORT(PROCACTMSG, 24), WIN16_EXPORT(TOOLBARWNDPROC, 21),                            \
        WIN16_EXPORT(PROCSMOPDLGBOX, 608), WIN16_EXPORT(PROCSETUPTHRU, 410),                       \
        WIN16_EXPORT(PROCDS, 408)
