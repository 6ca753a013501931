// Accelerator tables: loading and matching keystrokes.
#pragma once

#include <optional>
#include <vector>

#include "win16/user.h"

namespace win16::user::menu {

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The command of the first entry that the keystroke message matches.
// Virtual-key entries match WM_KEYDOWN / WM_SYSKEYDOWN with exactly their
// Shift, Ctrl and Alt state; character entries match WM_CHAR, or WM_SYSCHAR
// when they carry FALT.
std::optional<WORD> match_accelerator(const std::vector<ACCEL>& table, UINT message, WPARAM key,
                                      KeyModifiers modifiers);

} // namespace win16::user::menu
