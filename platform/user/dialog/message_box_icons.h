// The four message-box icons, drawn with the GDI rather than loaded, so
// that every box has them without resources.
#pragma once

#include "win16/gdi.h"
#include "win16/user.h"

namespace win16::user::dialog {

enum class IconKind { none, stop, question, exclamation, information };

// Draws a 32 x 32 icon with its top-left corner at x, y.
void draw_message_icon(HDC dc, int x, int y, IconKind kind);

} // namespace win16::user::dialog
