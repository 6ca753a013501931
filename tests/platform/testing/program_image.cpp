// A program image the harness starts with WinExec: one window that counts
// the clicks it gets in its title.
#include <win16/kernel.h>
#include <win16/module.h>
#include <win16/user.h>

namespace {

int g_clicks = 0;

LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        char title[32];
        wsprintf(title, "clicks %d", ++g_clicks);
        SetWindowText(hwnd, title);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

int PASCAL image_main(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = "ImageWindow";
    if (!RegisterClass(&wc))
        return 1;
    HWND hwnd = CreateWindow("ImageWindow", "clicks 0", WS_POPUP | WS_CAPTION, 50, 50, 200, 100,
                             HWND(), HMENU(), instance, nullptr);
    ShowWindow(hwnd, show);
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .win_main = image_main);
