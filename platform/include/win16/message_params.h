// Packing and cracking of the messages that carry more than one value in
// their parameters. Senders pack with the *_lparam functions, receivers take
// the parameters apart with crack_*; the layouts are Win16's, so a message
// built here reads the same in any window procedure. Every word that goes
// into or comes out of a long for a message passes through this file, in the
// platform and in the applications alike.
#pragma once

#include <win16/types.h>
#include <win16/user_dialogs.h>

namespace win16 {

// Points, sizes and ranges: two signed 16-bit values, x (or the first) in the
// low word. Negative coordinates keep their sign through the round trip.
constexpr DWORD point_dword(int x, int y) {
    return MAKELONG(static_cast<WORD>(static_cast<int16_t>(x)),
                    static_cast<WORD>(static_cast<int16_t>(y)));
}
constexpr LPARAM point_lparam(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(x)),
                      static_cast<WORD>(static_cast<int16_t>(y)));
}
constexpr POINT MAKEPOINT(DWORD l) {
    return POINT{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
}
constexpr POINT crack_point(LPARAM lParam) {
    return MAKEPOINT(static_cast<DWORD>(lParam));
}

// WM_COMMAND: wParam the id; lParam MAKELONG(control, notification). A menu
// choice has neither control nor code, an accelerator the code 1.
struct Command {
    WORD id;
    HWND control;
    WORD code;
};
constexpr LPARAM command_lparam(HWND control, WORD code) {
    return MAKELPARAM(control.value, code);
}
constexpr Command crack_command(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return Command{wParam, HWND(LOWORD(l)), HIWORD(l)};
}
inline constexpr WORD ACCELERATOR_COMMAND = 1;

// WM_CTLCOLOR: wParam the DC; lParam MAKELONG(control, CTLCOLOR_ kind). The
// answer is a brush in the low word, 0 for the default one.
struct CtlColor {
    HDC dc;
    HWND control;
    WORD kind;
};
constexpr WPARAM ctlcolor_wparam(HDC dc) {
    return dc.value;
}
constexpr LPARAM ctlcolor_lparam(HWND control, WORD kind) {
    return MAKELPARAM(control.value, kind);
}
constexpr CtlColor crack_ctlcolor(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return CtlColor{HDC(wParam), HWND(LOWORD(l)), HIWORD(l)};
}
constexpr LRESULT ctlcolor_result(HBRUSH brush) {
    return brush.value;
}
constexpr HBRUSH ctlcolor_brush(LRESULT answer) {
    return HBRUSH(LOWORD(static_cast<DWORD>(answer)));
}

// WM_ACTIVATE: wParam the WA_ state; lParam MAKELONG(the window losing or
// gaining activation in exchange, minimised).
struct Activate {
    WORD state;
    HWND other;
    bool minimized;
};
constexpr LPARAM activate_lparam(HWND other, bool minimized) {
    return MAKELPARAM(other.value, minimized ? 1 : 0);
}
constexpr Activate crack_activate(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return Activate{wParam, HWND(LOWORD(l)), HIWORD(l) != 0};
}

// WM_MENUSELECT: wParam the item id (a popup's handle for a popup); lParam
// MAKELONG(MF_ flags, menu). Flags 0xFFFF with menu 0 say the menu closed.
struct MenuSelect {
    WORD item;
    WORD flags;
    HMENU menu;
};
inline constexpr WORD MENUSELECT_CLOSED = 0xFFFF;
constexpr LPARAM menuselect_lparam(WORD flags, HMENU menu) {
    return MAKELPARAM(flags, menu.value);
}
constexpr MenuSelect crack_menuselect(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return MenuSelect{wParam, LOWORD(l), HMENU(HIWORD(l))};
}

// WM_MENUCHAR: wParam the character; lParam MAKELONG(MF_POPUP for a popup,
// MF_SYSMENU for the system menu, 0 for the menu bar; the menu). The answer
// says what to do in its high word, and which item in its low word.
struct MenuChar {
    WORD action;
    WORD item;
};
inline constexpr WORD MENUCHAR_IGNORE = 0;  // beep and stay
inline constexpr WORD MENUCHAR_CLOSE = 1;   // close the menu
inline constexpr WORD MENUCHAR_EXECUTE = 2; // choose the item in the low word
constexpr LPARAM menuchar_lparam(WORD kind, HMENU menu) {
    return MAKELPARAM(kind, menu.value);
}
constexpr LRESULT menuchar_result(WORD action, WORD item) {
    return static_cast<LRESULT>(MAKELONG(item, action));
}
constexpr MenuChar crack_menuchar_result(LRESULT result) {
    const auto r = static_cast<DWORD>(result);
    return MenuChar{HIWORD(r), LOWORD(r)};
}

// WM_INITMENUPOPUP: wParam the popup; lParam MAKELONG(its index in the
// parent menu, whether it is the system menu).
struct InitMenuPopup {
    HMENU popup;
    WORD index;
    bool system;
};
constexpr WPARAM initmenupopup_wparam(HMENU popup) {
    return popup.value;
}
constexpr LPARAM initmenupopup_lparam(WORD index, bool system) {
    return MAKELPARAM(index, system ? 1 : 0);
}
constexpr InitMenuPopup crack_initmenupopup(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return InitMenuPopup{HMENU(wParam), LOWORD(l), HIWORD(l) != 0};
}

// WM_HSCROLL and WM_VSCROLL: wParam the SB_ code; lParam MAKELONG(thumb
// position, scroll bar control), the control 0 for a window's own bars.
struct Scroll {
    WORD code;
    int16_t position;
    HWND bar;
};
constexpr LPARAM scroll_lparam(int position, HWND bar) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(position)), bar.value);
}
constexpr Scroll crack_scroll(WPARAM wParam, LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return Scroll{wParam, static_cast<int16_t>(LOWORD(l)), HWND(HIWORD(l))};
}

// WM_SETCURSOR and WM_MOUSEACTIVATE: wParam a window; lParam
// MAKELONG(hit-test code, the mouse message that caused it).
struct HitMessage {
    int16_t hit;
    UINT message;
};
constexpr LPARAM hit_lparam(int hit, UINT message) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(hit)), message);
}
constexpr HitMessage crack_hit(LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return HitMessage{static_cast<int16_t>(LOWORD(l)), HIWORD(l)};
}

// WM_PARENTNOTIFY for WM_CREATE and WM_DESTROY: lParam MAKELONG(child, its
// id); for the button messages lParam is a point.
struct ParentNotify {
    HWND child;
    WORD id;
};
constexpr LPARAM parentnotify_lparam(HWND child, WORD id) {
    return MAKELPARAM(child.value, id);
}
constexpr ParentNotify crack_parentnotify(LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return ParentNotify{HWND(LOWORD(l)), HIWORD(l)};
}

// WM_SIZE: lParam MAKELONG(client width, client height).
constexpr LPARAM size_lparam(int cx, int cy) {
    return MAKELPARAM(static_cast<WORD>(cx), static_cast<WORD>(cy));
}
constexpr SIZE crack_size(LPARAM lParam) {
    const auto l = static_cast<DWORD>(lParam);
    return SIZE{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
}

// GetTextExtent's and GetDialogBaseUnits' answer: MAKELONG(width, height).
struct Extent {
    WORD cx;
    WORD cy;
};
constexpr DWORD extent_dword(int cx, int cy) {
    return MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy));
}
constexpr Extent crack_extent(DWORD l) {
    return Extent{LOWORD(l), HIWORD(l)};
}

// Ranges of scroll bars and spin controls, and edit selections: MAKELONG(low
// end, high end). Edit selections are unsigned (0xFFFF: to the end), ranges
// signed.
struct Range {
    int16_t low;
    int16_t high;
};
constexpr LPARAM range_lparam(int low, int high) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(low)),
                      static_cast<WORD>(static_cast<int16_t>(high)));
}
constexpr Range crack_range(DWORD l) {
    return Range{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
}
struct Selection {
    WORD start;
    WORD end;
};
inline constexpr WORD SELECTION_END = 0xFFFF;
constexpr LPARAM selection_lparam(WORD start, WORD end) {
    return MAKELPARAM(start, end);
}
constexpr Selection crack_selection(DWORD l) {
    return Selection{LOWORD(l), HIWORD(l)};
}

// A flag in the low word of lParam: WM_SETFONT's redraw, WM_NEXTDLGCTL's
// "wParam is a window", WM_ENABLE-style yes/no notifications.
constexpr LPARAM flag_lparam(bool on) {
    return MAKELPARAM(on ? 1 : 0, 0);
}
constexpr bool crack_flag(LPARAM lParam) {
    return LOWORD(static_cast<DWORD>(lParam)) != 0;
}

// DM_GETDEFID's answer: MAKELONG(id, DC_HASDEFID), or 0 without a default.
constexpr LRESULT defid_result(WORD id) {
    return static_cast<LRESULT>(MAKELONG(id, DC_HASDEFID));
}
constexpr bool defid_present(LRESULT answer) {
    return HIWORD(static_cast<DWORD>(answer)) == DC_HASDEFID;
}
constexpr WORD defid_id(LRESULT answer) {
    return LOWORD(static_cast<DWORD>(answer));
}

} // namespace win16
