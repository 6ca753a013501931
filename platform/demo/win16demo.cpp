// A small program of the platform: a captioned window with some drawing and
// text that answers clicks, to show that the screen, drawing and input work.
// It tells the debugger where its window is and when it is activated, and M
// opens a message box over it.
#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/module.h>
#include <win16/user.h>

namespace {

constexpr const char* kClass = "Win16Demo";
int g_clicks = 0;
POINT g_last{-1, -1};

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);

    // A row of colour swatches, a circle and a frame.
    const COLORREF swatches[] = {RGB(192, 0, 0), RGB(0, 128, 0), RGB(0, 0, 192), RGB(224, 160, 0)};
    for (int i = 0; i < 4; ++i) {
        HBRUSH b = CreateSolidBrush(swatches[i]);
        RECT s{static_cast<int16_t>(20 + i * 70), 20, static_cast<int16_t>(80 + i * 70), 80};
        FillRect(dc, &s, b);
        DeleteObject(b);
    }
    HBRUSH gold = CreateSolidBrush(RGB(255, 215, 0));
    HGDIOBJ old = SelectObject(dc, gold);
    Ellipse(dc, 320, 20, 380, 80);
    SelectObject(dc, old);
    DeleteObject(gold);
    MoveTo(dc, 20, 100);
    LineTo(dc, rc.right - 20, 100);

    SetBkMode(dc, TRANSPARENT);
    const char* title = "The platform works: click anywhere in this window.";
    TextOut(dc, 20, 115, title, lstrlen(title));
    char line[128];
    int n = wsprintf(line, "Clicks: %d", g_clicks);
    TextOut(dc, 20, 140, line, n);
    if (g_last.x >= 0) {
        n = wsprintf(line, "Last click at %d, %d", g_last.x, g_last.y);
        TextOut(dc, 20, 160, line, n);
        HBRUSH mark = CreateSolidBrush(RGB(192, 0, 0));
        RECT m{static_cast<int16_t>(g_last.x - 4), static_cast<int16_t>(g_last.y - 4),
               static_cast<int16_t>(g_last.x + 4), static_cast<int16_t>(g_last.y + 4)};
        FillRect(dc, &m, mark);
        DeleteObject(mark);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK demo_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        ++g_clicks;
        g_last = win16::crack_point(lParam);
        char line[64];
        wsprintf(line, "win16demo: click %d at %d, %d\n", g_clicks, g_last.x, g_last.y);
        OutputDebugString(line);
        InvalidateRect(hwnd, nullptr, TRUE);
        MessageBeep(0);
        return 0;
    }
    case WM_MOVE: {
        RECT r;
        GetWindowRect(hwnd, &r);
        char line[64];
        wsprintf(line, "win16demo: window at %d, %d\n", r.left, r.top);
        OutputDebugString(line);
        return 0;
    }
    case WM_NCACTIVATE:
    case WM_ACTIVATE: {
        char line[64];
        wsprintf(line, "win16demo: %s %d\n",
                 message == WM_ACTIVATE ? "WM_ACTIVATE" : "WM_NCACTIVATE", wParam);
        OutputDebugString(line);
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WM_ENDSESSION:
        OutputDebugString(wParam ? "win16demo: session ends\n" : "win16demo: session goes on\n");
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        if (wParam == 'M') {
            char line[64];
            int answer = MessageBox(hwnd, "A message over the window.", "Demo message", MB_OK);
            wsprintf(line, "win16demo: message box answered %d\n", answer);
            OutputDebugString(line);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int PASCAL demo_main(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = demo_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kClass;
    if (!RegisterClass(&wc))
        return 1;
    HWND hwnd = CreateWindow(kClass, "Yuledays platform", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                             60, 40, 480, 260, HWND(), HMENU(), instance, nullptr);
    if (!hwnd)
        return 1;
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = demo_main);
