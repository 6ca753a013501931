// Operations of the framework's user interface that the engine calls: the
// transport controls, the library's window classes, the dialog placement,
// the message boxes, and the messages it sends to the meter. The engine
// declares them and the user interface defines them, including this header,
// so that the engine builds on nothing above it and the two cannot drift
// apart.
#pragma once

#include "framework/engine/core.h"
#include "shared/records.h"

#include <win16/types.h>
#include <win16/user.h>

// What changed, and so what to refresh.
constexpr WORD UMT_ALL = 1;        // after the menu and toolbar are built
constexpr WORD UMT_ACTIVATED = 2;  // the program came to the front
constexpr WORD UMT_TRANSPORT = 3;  // play, thru or local state changed
constexpr WORD UMT_MENU_OPENS = 4; // a menu is about to open
constexpr WORD UMT_DIALOG = 5;     // a dialog toolbar was set up

// Kinds of _DLLWRITEMSG's box.
constexpr WORD DLLMSG_ERROR = 1;
constexpr WORD DLLMSG_INFORMATION = 2;

// Meter messages.
constexpr UINT MTR_SETRANGE = WM_USER + 0; // wParam: the range
constexpr UINT MTR_GETRANGE = WM_USER + 1;
constexpr UINT MTR_SETPOS = WM_USER + 2; // wParam: the position
constexpr UINT MTR_GETPOS = WM_USER + 3;
// High word of WM_CTLCOLOR's lParam when the meter asks its parent for
// its colours.
constexpr WORD CTLCOLOR_METER = 100;

extern "C" {
void UPDATEMENUANDTOOLBAR(WORD kind, WORD target, AppBlock* app);
void UICENTERDIALOG(HWND dialog);
// The string number is a UINT; it is taken as unsigned int, the type a
// 16-bit argument is promoted to, as the last parameter before the variable
// arguments must be for va_start.
int _DLLWRITEMSG(LPCSTR caption, HINSTANCE instance, WORD kind, unsigned int string, ...);
int _TEMPMSGBOX(LPCSTR format, ...);
}

// A message box of the framework's own (no owner), after which the window
// that was active before it is active again, so that its program has its
// keys back without a click.
int framework_message_box(LPCSTR text, LPCSTR caption, UINT style);

// The meter and spin classes, and the toolbar's, registered by the library
// entry for the library's instance.
bool zym_register_controls(HINSTANCE instance);
void zym_unregister_controls(HINSTANCE instance);
bool zym_register_toolbar_class(HINSTANCE instance);

inline void player_update_transport(AppBlock* app) {
    UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, app);
}
