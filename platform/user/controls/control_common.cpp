#include "user/controls/control_common.h"
#include "kernel/process_wide.h"
#include "user/controls/standard_classes.h"

#include "user/dialog/dialog_state.h"
#include "win16/message_params.h"
#include "win16/user_dialogs.h"

namespace win16::user::controls {
namespace {

std::map<COLORREF, HBRUSH>& brushes() {
    struct Brushes;
    return kernel::process_wide<std::map<COLORREF, HBRUSH>, Brushes>();
}

std::map<uint16_t, HFONT>& fonts() {
    struct Fonts;
    return kernel::process_wide<std::map<uint16_t, HFONT>, Fonts>();
}

bool g_registered = false;

void register_one(LPCSTR name, WNDPROC proc, UINT style) {
    WNDCLASS wc{};
    wc.style = static_cast<UINT>(style | CS_GLOBALCLASS);
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

} // namespace

void register_control_classes() {
    if (g_registered) {
        return;
    }
    g_registered = true;
    register_one("BUTTON", button_proc, CS_HREDRAW | CS_VREDRAW);
    register_one("STATIC", static_proc, 0);
    register_one("LISTBOX", listbox_proc, CS_DBLCLKS);
    register_one("EDIT", edit_proc, 0);
    register_one("SCROLLBAR", scrollbar_proc, CS_HREDRAW | CS_VREDRAW);
}

HBRUSH solid_brush(COLORREF color) {
    auto& cache = brushes();
    auto it = cache.find(color);
    if (it != cache.end()) {
        return it->second;
    }
    // The cache holds one brush per colour ever used; a session sees a few
    // dozen colours at most, so it is never trimmed.
    HBRUSH brush = CreateSolidBrush(color);
    cache.emplace(color, brush);
    return brush;
}

HBRUSH sys_brush(int color_index) {
    return solid_brush(GetSysColor(color_index));
}

HBRUSH default_ctl_color(HDC dc, int kind) {
    switch (kind) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return sys_brush(COLOR_WINDOW);
    case CTLCOLOR_SCROLLBAR:
        SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
        return sys_brush(COLOR_SCROLLBAR);
    default:
        // Dialogs, message boxes, buttons and labels sit on the button face:
        // the 3-D look.
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return sys_brush(COLOR_BTNFACE);
    }
}

HBRUSH control_color(HWND control, HDC dc, int kind) {
    HBRUSH fallback = default_ctl_color(dc, kind);
    HWND parent = GetParent(control);
    if (!parent) {
        return fallback;
    }
    const HBRUSH brush =
        ctlcolor_brush(SendMessage(parent, WM_CTLCOLOR, ctlcolor_wparam(dc),
                                   ctlcolor_lparam(control, static_cast<WORD>(kind))));
    return brush ? brush : fallback;
}

void notify_parent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (parent) {
        SendMessage(parent, WM_COMMAND, control_id(control), command_lparam(control, code));
    }
}

WORD control_id(HWND control) {
    return GetWindowWord(control, GWW_ID);
}

DWORD style_of(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
}

HFONT font_of(HWND hwnd) {
    auto it = fonts().find(static_cast<uint16_t>(hwnd));
    return it == fonts().end() ? HFONT() : it->second;
}

void set_font(HWND hwnd, HFONT font) {
    fonts()[static_cast<uint16_t>(hwnd)] = font;
}

void forget_font(HWND hwnd) {
    fonts().erase(static_cast<uint16_t>(hwnd));
}

gdi::ScopedSelect select_font(HWND hwnd, HDC dc) {
    HFONT font = font_of(hwnd);
    return gdi::ScopedSelect(dc, font ? HGDIOBJ(font) : GetStockObject(SYSTEM_FONT));
}

DWORD text_extent(HWND hwnd, HDC dc, const std::string& text) {
    const gdi::ScopedSelect font = select_font(hwnd, dc);
    return GetTextExtent(dc, text.c_str(), static_cast<int>(text.size()));
}

LRESULT control_default_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
        set_font(hwnd, HFONT(static_cast<uint16_t>(wParam)));
        if (crack_flag(lParam)) {
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_GETFONT:
        return static_cast<uint16_t>(font_of(hwnd));
    case WM_NCDESTROY:
        forget_font(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::string window_text(HWND hwnd) {
    const int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    const int got = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

void fill_color(HDC dc, const RECT& rect, COLORREF color) {
    FillRect(dc, &rect, solid_brush(color));
}

void fill_sys(HDC dc, const RECT& rect, int color_index) {
    FillRect(dc, &rect, sys_brush(color_index));
}

void frame_3d(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
    if (r.right <= r.left || r.bottom <= r.top) {
        return;
    }
    fill_color(dc, RECT{r.left, r.top, r.right, static_cast<int16_t>(r.top + 1)}, top_left);
    fill_color(dc, RECT{r.left, r.top, static_cast<int16_t>(r.left + 1), r.bottom}, top_left);
    fill_color(dc, RECT{r.left, static_cast<int16_t>(r.bottom - 1), r.right, r.bottom},
               bottom_right);
    fill_color(dc, RECT{static_cast<int16_t>(r.right - 1), r.top, r.right, r.bottom}, bottom_right);
}

void focus_rect(HDC dc, const RECT& r, COLORREF color) {
    for (int x = r.left; x < r.right; x += 2) {
        SetPixel(dc, x, r.top, color);
        SetPixel(dc, x, r.bottom - 1, color);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        SetPixel(dc, r.left, y, color);
        SetPixel(dc, r.right - 1, y, color);
    }
}

void sunken_border(HDC dc, RECT& r) {
    frame_3d(dc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    InflateRect(&r, -1, -1);
    frame_3d(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNFACE));
    InflateRect(&r, -1, -1);
}

int text_height(HWND hwnd, HDC dc) {
    TEXTMETRIC tm{};
    {
        const gdi::ScopedSelect font = select_font(hwnd, dc);
        GetTextMetrics(dc, &tm);
    }
    return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

} // namespace win16::user::controls

namespace win16::user {

void register_standard_classes() {
    controls::register_control_classes();
    dialog::register_dialog_class();
}

} // namespace win16::user
