// The framework library's module descriptor: its entry and exit routines,
// the port library it imports, and every exported operation by name and
// ordinal. Operations are grouped by theme in their ordinals; those without
// one are exported by name only.
#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"
#include "framework/engine/loader.h"
#include "framework/engine/panic.h"
#include "framework/engine/player.h"
#include "framework/pictures/pictures_exports.h"
#include "framework/smf/smf_exports.h"
#include "framework/ui/meter.h"
#include "framework/ui/toolbar.h"
#include "framework/ui/ui_exports.h"

#include <win16/module.h>

namespace {

int lib_main(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR cmdLine) {
    return zymcore_lib_main(instance, dataSegment, heapSize, cmdLine);
}

int wep(int exitKind) {
    return zymcore_wep(exitKind);
}

const char* const IMPORTS[] = {"ZYMPORT"};

const Win16Export EXPORTS[] = {
    // Life cycle and shared records.
    WIN16_EXPORT_AS("WEP", wep, 1),
    WIN16_EXPORT(GETDLLVER, 2),
    WIN16_EXPORT(INITDLL, 3),
    WIN16_EXPORT(TERMDLL, 4),
    WIN16_EXPORT(GETDLLBLOCKADDR, 10),
    WIN16_EXPORT(UTFREERAM, 106),
    WIN16_EXPORT(LOCKTHEDLL, 702),
    WIN16_EXPORT(FREEGLOBALRAM, 1005),
    WIN16_EXPORT(WAITFORDLLSTOINIT, 1211),

    // INI store.
    WIN16_EXPORT(ACCESSINIFILE, 20),
    WIN16_EXPORT(WRITEAPPINIINFO, 1001),

    // Ports and the output sequence.
    WIN16_EXPORT(STRCHKSUM, 303),
    WIN16_EXPORT(GETPORTNAME, 308),
    WIN16_EXPORT(COMPARESTRINGS, 402),
    WIN16_EXPORT(FINDSYNTHSUBSCRIPT, 405),
    WIN16_EXPORT(FINDPORTARRAYSUBSCRIPT, 406),
    WIN16_EXPORT(OPENOUTPORTS, 901),
    WIN16_EXPORT(CLOSEOUTPORTS, 902),
    WIN16_EXPORT(GETTHRUOUTSEQ, 903),
    WIN16_EXPORT(GETAPPOUTSEQ, 904),
    WIN16_EXPORT(PROCESSTOGGLETHRU, 606),
    WIN16_EXPORT(CREATEOUTPORTMENU, 1200),
    WIN16_EXPORT(APPLYOUTPUTSEQUENCE, 0),
    WIN16_EXPORT(TESTTHRUINPUT, 0),

    // The hidden MIDI window and the task-side operations.
    WIN16_EXPORT(TASKOPENOUT, 5),
    WIN16_EXPORT(TASKCLOSEOUT, 6),
    WIN16_EXPORT(TASKTOGGLETHRU, 9),
    WIN16_EXPORT(ZYMMIDIPROC, 28),
    WIN16_EXPORT(SENDSYSEXBYTES, 601),
    WIN16_EXPORT(PROCESSTOGGLELOCAL, 602),
    WIN16_EXPORT(SHOWPORTERROR, 0),

    // Player.
    WIN16_EXPORT(MFFPAUSE, 1003),
    WIN16_EXPORT(MFFPLAY, 1004),
    WIN16_EXPORT(PROCESSREWIND, 801),
    WIN16_EXPORT(PROCESSTOGGLEPLAY, 802),

    // MFF songs, Standard MIDI Files as songs, the panic and the meter.
    WIN16_EXPORT(LOADMFFRESOURCE, 309),
    WIN16_EXPORT(ALLOCHPMBUFFER, 1201),
    WIN16_EXPORT(INITTEMPMFFVARS, 1202),
    WIN16_EXPORT(PROCGOODMFF, 1203),
    WIN16_EXPORT(PROCLOADMFF, 409),
    WIN16_EXPORT(PROCDROPFILES, 1002),
    WIN16_EXPORT(PROCPANICDLGBOX, 7),
    WIN16_EXPORT(RESETPORTS, 605),
    WIN16_EXPORT(METERWNDFN, 16),

    // Pictures and the About box.
    ZYM_PICTURES_EXPORTS,

    // Utilities, random numbers, system colours, menus and the toolbar.
    ZYM_UI_EXPORTS,
    ZYM_MENU_EXPORTS,

    // Standard MIDI Files.
    ZYM_SMF_EXPORTS,
};

} // namespace

WIN16_MODULE(.kind = WIN16_LIBRARY, .imports = IMPORTS, .exports = EXPORTS, .lib_main = lib_main,
             .wep = wep);
