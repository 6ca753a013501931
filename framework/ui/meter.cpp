#include "framework/ui/meter.h"

#include "framework/engine/message_table.h"
#include "framework/ui/spin.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>

namespace {

WORD meter_word(HWND hwnd, int offset) {
    return GetWindowWord(hwnd, offset);
}

void repaint_now(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

void exchange_colours(HDC dc) {
    const COLORREF text = GetTextColor(dc);
    SetTextColor(dc, GetBkColor(dc));
    SetBkColor(dc, text);
}

void paint(HWND hwnd) {
    DWORD range = static_cast<WORD>(SendMessage(hwnd, MTR_GETRANGE, 0, 0));
    DWORD position = static_cast<WORD>(SendMessage(hwnd, MTR_GETPOS, 0, 0));
    char text[16];
    const int length = wsprintf(
        text, "%d%%",
        static_cast<int>(meter_percent(static_cast<WORD>(position), static_cast<WORD>(range))));
    if (range == 0) {
        range = 1;
        position = 0;
    }

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const auto font = HFONT(meter_word(hwnd, METER_FONT));
    HGDIOBJ oldFont{};
    if (font) {
        oldFont = SelectObject(dc, font);
    }
    SetBkColor(dc, RGB(255, 255, 0));
    SetTextColor(dc, RGB(0, 0, 255));
    // The parent may change the colours; the brush it answers with is
    // selected, as for the standard controls.
    const HBRUSH brush =
        win16::ctlcolor_brush(SendMessage(GetParent(hwnd), WM_CTLCOLOR, win16::ctlcolor_wparam(dc),
                                          win16::ctlcolor_lparam(hwnd, CTLCOLOR_METER)));
    HGDIOBJ oldBrush{};
    if (brush) {
        oldBrush = SelectObject(dc, brush);
    }
    exchange_colours(dc);

    RECT client;
    GetClientRect(hwnd, &client);
    const DWORD width = static_cast<DWORD>(client.right > 0 ? client.right : 0);
    DWORD filled = width * position / range;
    if (filled > width) {
        filled = width; // a position above the range fills the whole bar
    }
    RECT done{0, 0, static_cast<int16_t>(filled), client.bottom};
    RECT rest{static_cast<int16_t>(filled), 0, client.right, client.bottom};
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    const int x = client.right / 2;
    const int y =
        (client.bottom - static_cast<int>(win16::crack_extent(GetTextExtent(dc, "X", 1)).cy)) / 2;
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, static_cast<UINT>(length), nullptr);
    exchange_colours(dc);
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, static_cast<UINT>(length), nullptr);

    if (brush) {
        SelectObject(dc, oldBrush);
    }
    if (font) {
        SelectObject(dc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

DWORD meter_percent(WORD position, WORD range) {
    // A meter without a range shows nothing done.
    return range == 0 ? 0 : DWORD{position} * 100 / range;
}

namespace {

LRESULT on_create(HWND hwnd, WPARAM, LPARAM) {
    SendMessage(hwnd, MTR_SETRANGE, 100, 0);
    SendMessage(hwnd, MTR_SETPOS, 50, 0);
    return 0;
}

// The range and the position show at once when set.
LRESULT set_shown_word(HWND hwnd, int index, WPARAM value) {
    SetWindowWord(hwnd, index, value);
    repaint_now(hwnd);
    return 0;
}

LRESULT on_set_range(HWND hwnd, WPARAM wParam, LPARAM) {
    return set_shown_word(hwnd, METER_RANGE, wParam);
}

LRESULT on_get_range(HWND hwnd, WPARAM, LPARAM) {
    return meter_word(hwnd, METER_RANGE);
}

LRESULT on_set_pos(HWND hwnd, WPARAM wParam, LPARAM) {
    return set_shown_word(hwnd, METER_POS, wParam);
}

LRESULT on_get_pos(HWND hwnd, WPARAM, LPARAM) {
    return meter_word(hwnd, METER_POS);
}

LRESULT on_set_font(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    SetWindowWord(hwnd, METER_FONT, wParam);
    if (lParam) {
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
}

LRESULT on_get_font(HWND hwnd, WPARAM, LPARAM) {
    return meter_word(hwnd, METER_FONT);
}

constexpr MessageRow METER_MESSAGES[] = {{WM_CREATE, on_create},       {MTR_SETRANGE, on_set_range},
                                         {MTR_GETRANGE, on_get_range}, {MTR_SETPOS, on_set_pos},
                                         {MTR_GETPOS, on_get_pos},     {WM_SETFONT, on_set_font},
                                         {WM_GETFONT, on_get_font}};

LRESULT on_get_dlg_code(HWND, WPARAM, LPARAM) {
    return DLGC_STATIC;
}

LRESULT on_enable(HWND hwnd, WPARAM, LPARAM) {
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

constexpr MessageRow CONTROL_MESSAGES[] = {{WM_GETDLGCODE, on_get_dlg_code},
                                           {WM_ENABLE, on_enable}};

} // namespace

extern "C" LRESULT METERWNDFN(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageRow* row = find_message(METER_MESSAGES, message)) {
        return row->handler(hwnd, wParam, lParam);
    }
    return zym_control_default(hwnd, message, wParam, lParam, paint);
}

LRESULT zym_control_default(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                            void (*paint)(HWND)) {
    if (message == WM_PAINT) {
        paint(hwnd);
        return 0;
    }
    if (const MessageRow* row = find_message(CONTROL_MESSAGES, message)) {
        return row->handler(hwnd, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool zym_register_controls(HINSTANCE instance) {
    WNDCLASS meter{};
    meter.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    meter.lpfnWndProc = METERWNDFN;
    meter.cbWndExtra = METER_EXTRA;
    meter.hInstance = instance;
    meter.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    meter.lpszClassName = ZYM_METER_CLASS;

    WNDCLASS spin = meter;
    spin.lpfnWndProc = SPINWNDFN;
    spin.cbWndExtra = SPIN_EXTRA;
    spin.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_BTNFACE + 1));
    spin.lpszClassName = ZYM_SPIN_CLASS;
    return RegisterClass(&meter) != 0 && RegisterClass(&spin) != 0;
}

void zym_unregister_controls(HINSTANCE instance) {
    UnregisterClass(ZYM_SPIN_CLASS, instance);
    UnregisterClass(ZYM_METER_CLASS, instance);
}
