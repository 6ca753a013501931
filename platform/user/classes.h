// Window classes: per module, global (CS_GLOBALCLASS) and the platform's.
#pragma once

#include "user/state.h"

namespace win16::user {

// The class a window of `instance` gets by that name: the module's own
// class first, then a global one, then the platform's.
WindowClass* find_class(LPCSTR name, HINSTANCE instance);
// For the platform's own classes (desktop, the dialog manager's controls).
WindowClass* register_system_class(const WNDCLASS& wc);

} // namespace win16::user
