// The program side of the menus' tests: the class of the windows that own
// the menus, and the message loop of a program with accelerators.
#pragma once

#include "win16/user.h"

namespace menu_tests {

// A program's top-level window class: arrow cursor, window background.
inline void register_owner_class(const char* name, WNDPROC proc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

// The task's message loop until WM_QUIT, the table's keys turned into
// commands for the window first.
inline void run_with_accelerators(HWND hwnd, HACCEL table) {
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (!TranslateAccelerator(hwnd, table, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace menu_tests
