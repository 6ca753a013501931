// The screen in memory only: for tests and tools. Drawing lands in the
// framebuffer (screenshots read it); there is no window, no pointer to move
// and no sound.
#include "display/backend.h"

namespace win16::display {
namespace {

bool open(ScreenConfig&, std::string*) {
    return true;
}
void show(const gdi::Surface&) {}
void close() {}
void show_cursor(const user::CursorImage*) {}
void beep() {}
void damage() {}

} // namespace

const Backend& headless_backend() {
    static const Backend b{"headless", open, show, close, show_cursor, beep, damage};
    return b;
}

} // namespace win16::display
