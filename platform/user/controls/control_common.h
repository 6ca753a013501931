// What the standard controls share: colours through WM_CTLCOLOR, the 3-D
// drawing, notifications to the parent, fonts and per-window state.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "gdi/scoped.h"
#include "kernel/process_wide.h"
#include "user/control_data.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace win16::user::controls {

// Registers BUTTON, STATIC, LISTBOX, EDIT and SCROLLBAR once per session.
void register_control_classes();

// A solid brush of a system colour, kept until the colour changes.
HBRUSH sys_brush(int color_index);
HBRUSH solid_brush(COLORREF color);

// Sets the colours a control of `kind` uses by default on `dc` and answers
// its background brush.
HBRUSH default_ctl_color(HDC dc, int kind);

// Asks the parent for the colours of `control` (WM_CTLCOLOR with the DC in
// wParam and the control and kind in lParam); the defaults are set
// first, so the parent only changes what it cares about. A parent that
// answers 0 leaves the default brush.
HBRUSH control_color(HWND control, HDC dc, int kind);

// WM_COMMAND to the parent from `control` with the notification `code`.
void notify_parent(HWND control, WORD code);

WORD control_id(HWND control);
DWORD style_of(HWND hwnd);

// Fonts set with WM_SETFONT; 0 means the system font.
HFONT font_of(HWND hwnd);
void set_font(HWND hwnd, HFONT font);
void forget_font(HWND hwnd);
// Selects the control's font into `dc` until the answer goes out of scope.
gdi::ScopedSelect select_font(HWND hwnd, HDC dc);
// GetTextExtent of `text` in the control's font.
DWORD text_extent(HWND hwnd, HDC dc, const std::string& text);

std::string window_text(HWND hwnd);

// Drawing.
void fill_color(HDC dc, const RECT& rect, COLORREF color);
void fill_sys(HDC dc, const RECT& rect, int color_index);
// A one-pixel frame: top and left in `top_left`, bottom and right in
// `bottom_right`.
void frame_3d(HDC dc, const RECT& rect, COLORREF top_left, COLORREF bottom_right);
// The dotted rectangle of the keyboard focus.
void focus_rect(HDC dc, const RECT& rect, COLORREF color);
// A sunken field: shadow outside, then a dark inner line (list boxes, edits).
void sunken_border(HDC dc, RECT& rect);

int text_height(HWND hwnd, HDC dc);

// Per-window state of one control class, created on first use, held by
// the window and dropped at WM_NCDESTROY (or with the window, if a subclass
// keeps that from the control).
template <class State> class StateMap {
public:
    State& get(HWND hwnd) {
        if (State* found = find(hwnd))
            return *found;
        auto held = std::make_unique<Held>();
        State& state = held->state;
        if (set_control_data(hwnd, std::move(held)))
            return state;
        // A handle that names no window: its state lasts for this call.
        m_scratch = State{};
        return m_scratch;
    }
    State* find(HWND hwnd) {
        auto* held = dynamic_cast<Held*>(control_data(hwnd));
        return held ? &held->state : nullptr;
    }
    void erase(HWND hwnd) {
        if (find(hwnd))
            set_control_data(hwnd, nullptr);
    }

private:
    struct Held final : ControlData {
        State state;
    };
    State m_scratch;
};

// What every control answers alike, called for whatever its own switch
// leaves: WM_SETFONT keeps the font and repaints when LOWORD(lParam) asks,
// WM_GETFONT answers it, WM_NCDESTROY drops the window's font (and, given
// the class's StateMap, its state); everything then goes on to
// DefWindowProc. A control whose font changes more than its look (a list's
// rows, a bar with no text) answers WM_SETFONT itself first.
LRESULT control_default_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

template <class State>
LRESULT control_default_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                             StateMap<State>& states) {
    if (message == WM_NCDESTROY) {
        states.erase(hwnd);
    }
    return control_default_proc(hwnd, message, wParam, lParam);
}

// Private messages of the platform's controls, below WM_USER so that no
// program's message can be mistaken for them.
constexpr UINT kMsgClick = 0x00F5;     // press a button as a click does
constexpr UINT kMsgSetScroll = 0x00E0; // scroll bar: wParam pos, lParam MAKELONG(min, max)
constexpr UINT kMsgGetScroll = 0x00E1; // scroll bar: wParam 0 the position, 1 MAKELONG(min, max)

LRESULT CALLBACK button_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listbox_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK scrollbar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win16::user::controls
