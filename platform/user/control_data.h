// The state a control class keeps for each of its windows. The window owns
// it, so it goes with the window whatever a subclass does with the
// messages of its end.
#pragma once

#include <memory>

#include "win16/types.h"

namespace win16::user {

struct ControlData {
    virtual ~ControlData() = default;
};

// The window's control state; null when it has none or the handle names no
// window. Needs the system lock.
ControlData* control_data(HWND hwnd);
// Gives the window that state in place of any it had (null: none); false,
// dropping data, when the handle names no window. Needs the system lock.
bool set_control_data(HWND hwnd, std::unique_ptr<ControlData> data);

} // namespace win16::user
