#include "framework/ui/spin.h"

#include "framework/engine/message_table.h"
#include "framework/ui/meter.h"

#include <win16/gdi.h>
#include <win16/message_params.h>
#include <win16/user_dialogs.h>

namespace {

// Wakes the auto-repeat loop when the next step is due and nothing else
// arrives meanwhile.
constexpr UINT SPIN_TIMER = 0x5350;

struct Size {
    int width;
    int height;
};

Size client_size(HWND hwnd) {
    RECT client;
    GetClientRect(hwnd, &client);
    return {client.right, client.bottom};
}

WORD half_at(HWND hwnd, int y) {
    return y < client_size(hwnd).height / 2 ? SPIN_UPPER : SPIN_LOWER;
}

void invert(HWND hwnd, const RECT& rect) {
    HDC dc = GetDC(hwnd);
    InvertRect(dc, &rect);
    ReleaseDC(hwnd, dc);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const Size size = client_size(hwnd);
    const int cx = size.width / 2;
    const int cy = size.height / 2;
    MoveTo(dc, 0, cy);
    LineTo(dc, size.width, cy);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const COLORREF black = RGB(0, 0, 0);
    MoveTo(dc, cx, 1);
    LineTo(dc, size.width - 2, cy - 2);
    LineTo(dc, 1, cy - 2);
    LineTo(dc, cx, 1);
    FloodFill(dc, cx, cy - 3, black);
    MoveTo(dc, 1, cy + 2);
    LineTo(dc, size.width - 2, cy + 2);
    LineTo(dc, cx, size.height - 2);
    LineTo(dc, 1, cy + 2);
    FloodFill(dc, cx, cy + 3, black);
    SelectObject(dc, oldBrush);
    EndPaint(hwnd, &ps);
}

bool button_down() {
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

void auto_repeat(HWND hwnd, int y) {
    const WORD half = half_at(hwnd, y);
    SetWindowWord(hwnd, SPIN_HALF, half);
    const Size size = client_size(hwnd);
    const auto middle = static_cast<int16_t>(size.height / 2);
    const auto width = static_cast<int16_t>(size.width);
    const auto height = static_cast<int16_t>(size.height);
    invert(hwnd, half == SPIN_UPPER ? RECT{0, 0, width, middle} : RECT{0, middle, width, height});
    SetCapture(hwnd);
    DWORD next = GetTickCount() - SPIN_REPEAT_MS;
    while (button_down()) {
        const DWORD now = GetTickCount();
        if (static_cast<int32_t>(now - next) >= 0) {
            SendMessage(hwnd, SPN_STEP, 0, 0);
            next = GetTickCount() + SPIN_REPEAT_MS;
            continue;
        }
        MSG msg;
        bool any = false;
        while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!any && button_down()) {
            // Sleep until the next step or until something happens (the
            // button's release among it), rather than spin.
            SetTimer(hwnd, SPIN_TIMER, next - now, nullptr);
            WaitMessage();
            KillTimer(hwnd, SPIN_TIMER);
        }
    }
    ReleaseCapture();
    InvalidateRect(hwnd, nullptr, TRUE);
}

void step(HWND hwnd) {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(hwnd, &cursor);
    const Size size = client_size(hwnd);
    if (cursor.x < 0 || cursor.y < 0 || cursor.x >= size.width || cursor.y >= size.height) {
        return;
    }
    const auto value = static_cast<int16_t>(GetWindowWord(hwnd, SPIN_VALUE));
    const auto range = static_cast<DWORD>(GetWindowLong(hwnd, SPIN_RANGE));
    const auto [minimum, maximum] = win16::crack_range(range);
    const bool wrap = (static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & SPS_WRAP) != 0;
    const WORD half = half_at(hwnd, cursor.y);
    if (half != GetWindowWord(hwnd, SPIN_HALF)) {
        invert(hwnd,
               RECT{0, 0, static_cast<int16_t>(size.width), static_cast<int16_t>(size.height)});
    }
    int16_t next = value;
    if (half == SPIN_UPPER) {
        if (value < maximum) {
            next = static_cast<int16_t>(value + 1);
        } else if (wrap) {
            next = minimum;
        }
    } else {
        if (value > minimum) {
            next = static_cast<int16_t>(value - 1);
        } else if (wrap) {
            next = maximum;
        }
    }
    if (next != value) {
        SendMessage(hwnd, SPN_SETVALUE, static_cast<WPARAM>(next), 0);
    }
    SetWindowWord(hwnd, SPIN_HALF, half);
}

void set_value(HWND hwnd, WORD value) {
    SetWindowWord(hwnd, SPIN_VALUE, value);
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)),
                win16::command_lparam(hwnd, SPN_VALUECHANGED));
}

LRESULT on_create(HWND hwnd, WPARAM, LPARAM) {
    SendMessage(hwnd, SPN_SETRANGE, 0, 0);
    SendMessage(hwnd, SPN_SETVALUE, 0, 0);
    return 0;
}

LRESULT on_step(HWND hwnd, WPARAM, LPARAM) {
    step(hwnd);
    return 0;
}

LRESULT on_set_range(HWND hwnd, WPARAM, LPARAM lParam) {
    SetWindowLong(hwnd, SPIN_RANGE, static_cast<LONG>(lParam));
    return 0;
}

LRESULT on_get_range(HWND hwnd, WPARAM, LPARAM) {
    return GetWindowLong(hwnd, SPIN_RANGE);
}

LRESULT on_set_value(HWND hwnd, WPARAM wParam, LPARAM) {
    set_value(hwnd, wParam);
    return 0;
}

LRESULT on_get_value(HWND hwnd, WPARAM, LPARAM) {
    return GetWindowWord(hwnd, SPIN_VALUE);
}

LRESULT on_button_down(HWND hwnd, WPARAM, LPARAM lParam) {
    auto_repeat(hwnd, win16::crack_point(lParam).y);
    return 0;
}

constexpr MessageRow SPIN_MESSAGES[] = {
    {WM_CREATE, on_create},          {SPN_STEP, on_step},          {SPN_SETRANGE, on_set_range},
    {SPN_GETRANGE, on_get_range},    {SPN_SETVALUE, on_set_value}, {SPN_GETVALUE, on_get_value},
    {WM_LBUTTONDOWN, on_button_down}};

} // namespace

extern "C" LRESULT SPINWNDFN(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageRow* row = find_message(SPIN_MESSAGES, message)) {
        return row->handler(hwnd, wParam, lParam);
    }
    return zym_control_default(hwnd, message, wParam, lParam, paint);
}
