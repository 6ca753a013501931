// A window procedure that keeps every WM_COMMAND its window receives, for
// the tests of what controls and dialogs tell their owner.
#pragma once

#include <win16/user.h>

#include <vector>

namespace ui_test {

struct Command {
    WPARAM wParam;
    DWORD lParam;
    friend bool operator==(const Command&, const Command&) = default;
};

// In the order received; a test clears it before what it looks at.
inline std::vector<Command> commands;

inline LRESULT CALLBACK command_recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        commands.push_back({wParam, static_cast<DWORD>(lParam)});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace ui_test
