#include "display/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace win16::display {
namespace {

void (*g_lost)() = nullptr;
std::atomic<bool> g_told{false};
std::atomic<bool> g_survives{false};
Display* g_display = nullptr;

void tell_lost() {
    if (g_lost && !g_told.exchange(true))
        g_lost();
}

void on_io_error_exit(Display*, void*);

int on_io_error(Display* display) {
    tell_lost();
    if (g_survives.load() && display == g_display)
        return 0; // on to the exit handler, which returns
    // The session ends on the other threads; this one stays out of Xlib,
    // which would otherwise exit() from here.
    for (;;)
        pause();
}

void on_io_error_exit(Display*, void*) {
    tell_lost();
}

} // namespace

int x11_resource_dpi() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 0;
    int dpi = 0;
    if (const char* value = XGetDefault(d, "Xft", "dpi"))
        dpi = static_cast<int>(std::strtod(value, nullptr) + 0.5);
    XCloseDisplay(d);
    return dpi;
}

void x11_on_lost_display(void (*lost)()) {
    g_lost = lost;
    XSetIOErrorHandler(on_io_error);
}

int x11_watch(SDL_Window* window) {
    if (!window)
        return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return -1;
    g_display = info.info.x11.display;
    XSetIOErrorExitHandler(g_display, on_io_error_exit, nullptr);
    g_survives.store(true);
    return ConnectionNumber(g_display);
}

bool x11_pointer_event(const SDL_SysWMmsg& message, int& x, int& y) {
    if (message.subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& e = message.msg.x11.event;
    switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
        x = e.xbutton.x_root;
        y = e.xbutton.y_root;
        return true;
    case MotionNotify:
        x = e.xmotion.x_root;
        y = e.xmotion.y_root;
        return true;
    case EnterNotify:
    case LeaveNotify:
        x = e.xcrossing.x_root;
        y = e.xcrossing.y_root;
        return true;
    default:
        return false;
    }
}

void x11_flush() {
    if (g_display)
        XFlush(g_display);
}

} // namespace win16::display
