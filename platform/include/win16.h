// The Win16 interface of the platform, all in one.
#pragma once

#include <win16/kernel.h>
#include <win16/module.h>
#include <win16/resource.h>
#include <win16/types.h>

#if __has_include(<win16/user.h>)
#include <win16/user.h>
#endif
#if __has_include(<win16/user_menus.h>)
#include <win16/user_menus.h>
#endif
#if __has_include(<win16/user_dialogs.h>)
#include <win16/user_dialogs.h>
#endif
#if __has_include(<win16/gdi.h>)
#include <win16/gdi.h>
#endif
#if __has_include(<win16/mmsystem.h>)
#include <win16/mmsystem.h>
#endif
#if __has_include(<win16/shell.h>)
#include <win16/shell.h>
#endif
#if __has_include(<win16/commdlg.h>)
#include <win16/commdlg.h>
#endif
#include <win16/message_params.h>
