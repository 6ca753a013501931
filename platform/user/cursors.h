// Cursor and icon images, for the screen and the harness.
#pragma once

#include "user/screen.h"
#include "win16/user.h"

namespace win16::user {

// Null for a handle that names no cursor (or icon).
const CursorImage* cursor_image(HCURSOR cursor);

} // namespace win16::user
