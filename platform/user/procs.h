// Window procedures as the 32-bit longs of GetWindowLong(GWL_WNDPROC).
#pragma once

#include "win16/user.h"

namespace win16::user {

// The long that stands for a procedure (0 for none).
LONG proc_token(WNDPROC proc);
// A long from proc_token, or a procedure address cast to LONG; null when it
// names no procedure.
WNDPROC proc_from_long(LONG value);
// What CallWindowProc was given: a procedure, or a token cast to one.
WNDPROC proc_from_pointer(WNDPROC proc);

} // namespace win16::user
