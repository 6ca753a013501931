// The screen on the desktop, through SDL2.
//
// Each visible top-level window of the programs is a desktop window of its
// own showing its rectangle of the logical screen, which has the desktop's
// size: placed where the program puts it, stacked, focused and closed by the
// desktop's window manager, listed in its task list with the window's
// caption as its title and its class icon (or its owner's). Windows keep
// their own captions and frames, drawn by the window manager of the
// platform, so moving one by its caption works as on Win16 and the desktop
// adds no second frame; the desktop moving one (its keys, a tool) moves it
// in the program too. Owned windows stay above their owners (transient
// windows); popup menus are override-redirect popups. A window covering the
// whole screen (the calendar's popup) is shown full screen, or in a window
// of the desktop's own with its picture scaled in, aspect kept: F11
// switches, for every program, and WIN.INI remembers. With [Desktop]
// SingleWindow=1 the whole logical screen is one window instead, as tests
// that compare one picture of the screen want.
//
// Everything SDL runs on one pump thread of its own: it waits for events
// (SDL_WaitEvent: the process sleeps while nothing happens), turns them into
// raw input for the window manager and copies the damaged parts of the
// framebuffer to the windows' surfaces (no renderer, so no OpenGL is ever
// loaded). A full-screen window showing the whole screen unscaled holds the
// screen itself: drawing lands in its surface and the core's framebuffer is
// let go, so that the desktop-sized picture is not kept twice; before SDL
// may free that surface (F11, the window going, a resize) the screen moves
// back into a framebuffer of the core's. Full screen, the screen moves into
// the surface of a hidden window made while the programs start, and the
// first window covering the screen takes that window: it shows at once what
// was drawn, with nothing to copy. Other threads only push events to it: damage, a new
// cursor, a beep. The pump calls SDL only while it does not hold the system lock,
// so that a display that stops answering never holds up the session, and losing the display ends
// the session as a quit does.
#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "display/backend.h"
#include "display/sdl/keys.h"
#include "display/sdl/x11_desktop.h"
#include "gdi/screen.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "user/cursors.h"
#include "user/input.h"
#include "user/lifecycle.h"
#include "user/state.h"
#include "win16/kernel.h"

namespace win16::display {
namespace {

enum UserCode { kDamage = 1, kCursor, kBeep, kBeepPlayed, kStop, kFocusCheck };

constexpr char kMenuClass[] = "#32768";

// One desktop window and how it shows the logical screen: window pixel =
// offset + (screen pixel - src's corner) * scale.
struct Native {
    HWND hwnd; // null for the one window of the whole screen
    SDL_Window* window = nullptr;
    Uint32 id = 0;
    gdi::DeviceRect src;
    bool fills = false;  // covers the screen: full screen, or scaled into its window
    bool menu = false;   // a popup menu
    bool scaled = false; // shown at the scale of the window it belongs to
    double k = 1.0;
    int off_x = 0, off_y = 0;
    int x = 0, y = 0, w = 0, h = 0; // the desktop geometry last asked for
    std::string title;
    bool redraw = true;            // all of it at the next present
    std::vector<SDL_Point> placed; // positions asked for and not yet seen
};

// A top-level window as the window manager has it, taken under the lock.
struct Wanted {
    HWND hwnd;
    HWND owner;
    gdi::DeviceRect rect;
    std::string title;
    bool fills = false;
    bool menu = false;
    HICON icon;
};

struct Snapshot {
    std::vector<Wanted> windows; // bottom first: owners before what they own
    HWND active;
    bool desktop_focus = false;
    bool menu_capture = false;
};

struct SdlState {
    std::thread pump;
    std::future<void> pump_done;
    Uint32 event_type = 0;
    ScreenConfig config;
    int desktop_w = 0, desktop_h = 0;
    gdi::Surface framebuffer;      // the screen's pixels: the core's, or the host's surface
    SDL_Surface* screen = nullptr; // the framebuffer as SDL sees it
    // The window whose surface holds the screen, and that surface. While it
    // does, SDL_GetWindowSurface and SDL_DestroyWindow are never called on
    // it: either may free the pixels the tasks draw on.
    Native* host = nullptr;
    SDL_Surface* host_surface = nullptr;
    std::vector<std::unique_ptr<Native>> natives;
    // Full screen on the desktop: a hidden window of the desktop's size,
    // made while the programs start, whose surface holds the screen from
    // the first drawing on. The first window covering the screen takes it,
    // so that it has only to be shown.
    std::unique_ptr<Native> spare;
    SDL_Surface* spare_surface = nullptr;
    HWND raised;
    bool captured = false;
    bool first_frame = true;
    std::promise<void> shown;
    // On X11, where the pointer was on the desktop at the X event that the
    // mouse events being handled came from.
    std::optional<SDL_Point> pointer;

    SDL_Cursor* cursor = nullptr;
    SDL_AudioDeviceID audio = 0;

    std::mutex mutex; // the requests below
    std::optional<user::CursorImage> pending_cursor;
    bool cursor_hidden = false;
    bool cursor_changed = false;

    std::atomic<bool> damage_posted{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> closing{false};

    // On X11 the pump waits on the display's connection and on wake_fd
    // itself, and other threads leave their requests here: they never touch
    // the display, so it going away never stops them.
    int x_fd = -1;
    int wake_fd = -1;
    std::mutex requests_mutex;
    std::vector<int> requests;
};

// Never destroyed: the pump may outlive the exit handlers when the display
// stops answering.
SdlState& st() {
    return kernel::process_wide<SdlState>();
}

// The system lock for the pump, unless the session is over: at the
// process's end the window manager's state goes away, and the pump must
// touch none of it (it may be left running for a while).
class PumpLock {
public:
    PumpLock() {
        if (!st().closing.load())
            m_lock.emplace();
    }
    explicit operator bool() const { return m_lock && !st().closing.load(); }

private:
    std::optional<kernel::SystemLockGuard> m_lock;
};

void push(UserCode code) {
    auto& s = st();
    if (s.x_fd >= 0) {
        {
            std::lock_guard lock(s.requests_mutex);
            s.requests.push_back(code);
        }
        const uint64_t one = 1;
        ssize_t r = write(s.wake_fd, &one, sizeof one);
        (void)r;
        return;
    }
    // Waking SDL's wait writes to the display: not once it has gone.
    if (s.lost.load())
        return;
    SDL_Event e{};
    e.type = s.event_type;
    e.user.code = code;
    SDL_PushEvent(&e);
}

bool single() {
    return !st().config.native_windows;
}

Native* native_by_id(Uint32 id) {
    for (auto& n : st().natives)
        if (n->id == id)
            return n.get();
    return nullptr;
}

Native* native_of(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    for (auto& n : st().natives)
        if (n->hwnd == hwnd)
            return n.get();
    return nullptr;
}

bool unscaled(const Native& n) {
    return n.k == 1.0 && n.off_x == 0 && n.off_y == 0;
}

// The size of a screen-covering window that is not full screen: three
// quarters of the desktop (the logical screen's aspect), or the single
// window's own size.
void windowed_size(int& w, int& h) {
    auto& s = st();
    if (single()) {
        w = s.config.width;
        h = s.config.height;
    } else {
        w = s.desktop_w * 3 / 4;
        h = s.desktop_h * 3 / 4;
    }
}

// A window that fills: the logical screen scaled into it, aspect kept, the
// bars black.
void fit(Native& n) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(n.window, &ww, &wh);
    const double sx = static_cast<double>(ww) / n.src.width(),
                 sy = static_cast<double>(wh) / n.src.height();
    n.k = std::min(sx, sy) > 0 ? std::min(sx, sy) : 1.0;
    n.off_x = static_cast<int>((ww - n.src.width() * n.k) / 2);
    n.off_y = static_cast<int>((wh - n.src.height() * n.k) / 2);
}

// A desktop position to a screen pixel, through the window the event came
// in (which also has it during a capture, outside its bounds).
bool to_screen(Uint32 window_id, int x, int y, int& sx, int& sy) {
    auto& s = st();
    Native* n = native_by_id(window_id);
    if (!n)
        return false;
    if (!single() && unscaled(*n)) {
        // Desktop pixels are screen pixels. The X event's own desktop
        // position holds while a window is being dragged: the SDL event's is
        // relative to where the window was when it was made, and the
        // pointer may have moved on since.
        if (s.pointer) {
            sx = s.pointer->x;
            sy = s.pointer->y;
        } else {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(n->window, &wx, &wy);
            sx = wx + x;
            sy = wy + y;
        }
    } else {
        sx = n->src.left + static_cast<int>(std::floor((x - n->off_x) / n->k));
        sy = n->src.top + static_cast<int>(std::floor((y - n->off_y) / n->k));
    }
    sx = std::clamp(sx, 0, s.config.width - 1);
    sy = std::clamp(sy, 0, s.config.height - 1);
    return true;
}

// A mono SDL cursor from the masks, scaled with the window under the
// pointer: SDL's monochrome cursors know black, white, transparent and
// inverted pixels.
void apply_cursor() {
    auto& s = st();
    std::optional<user::CursorImage> image;
    bool hidden;
    {
        std::lock_guard lock(s.mutex);
        if (!s.cursor_changed)
            return;
        s.cursor_changed = false;
        image = s.pending_cursor;
        hidden = s.cursor_hidden;
    }
    if (hidden || !image) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    double k = 1.0;
    if (SDL_Window* under = SDL_GetMouseFocus())
        if (Native* n = native_by_id(SDL_GetWindowID(under)))
            k = n->k;
    if (single() && !s.natives.empty())
        k = s.natives.front()->k;
    int w = std::max(1, static_cast<int>(std::lround(image->width * k)));
    int h = std::max(1, static_cast<int>(std::lround(image->height * k)));
    int stride = (w + 7) / 8;
    std::vector<Uint8> data(static_cast<size_t>(stride) * h, 0),
        mask(static_cast<size_t>(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = std::min(image->width - 1, static_cast<int>(x / k));
            int sy = std::min(image->height - 1, static_cast<int>(y / k));
            user::CursorPixel p = image->pixels[sy * image->width + sx];
            Uint8 bit = static_cast<Uint8>(0x80 >> (x & 7));
            size_t at = static_cast<size_t>(y) * stride + x / 8;
            // data/mask: 1/1 black, 0/1 white, 1/0 inverted, 0/0 transparent.
            if (p == user::CursorPixel::Black) {
                data[at] |= bit;
                mask[at] |= bit;
            } else if (p == user::CursorPixel::White) {
                mask[at] |= bit;
            } else if (p == user::CursorPixel::Invert) {
                data[at] |= bit;
            }
        }
    SDL_Cursor* c =
        SDL_CreateCursor(data.data(), mask.data(), stride * 8, h,
                         static_cast<int>(image->hot_x * k), static_cast<int>(image->hot_y * k));
    if (!c)
        return;
    SDL_SetCursor(c);
    SDL_ShowCursor(SDL_ENABLE);
    if (s.cursor)
        SDL_FreeCursor(s.cursor);
    s.cursor = c;
}

void rescale_cursor() {
    {
        std::lock_guard lock(st().mutex);
        st().cursor_changed = true;
    }
    apply_cursor();
}

// An icon as the desktop shows it: the mono icon's black and white opaque,
// the rest clear.
void set_icon(SDL_Window* window, const user::CursorImage& icon) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    for (int y = 0; y < icon.height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                              static_cast<ptrdiff_t>(y) * surface->pitch);
        for (int x = 0; x < icon.width; ++x) {
            user::CursorPixel p = icon.pixels[static_cast<size_t>(y) * icon.width + x];
            row[x] = p == user::CursorPixel::Black   ? 0xFF000000u
                     : p == user::CursorPixel::White ? 0xFFFFFFFFu
                                                     : 0u;
        }
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// What the window manager has now (the system lock held).
Snapshot take_snapshot() {
    auto& us = user::state();
    const gdi::DeviceRect screen{0, 0, st().config.width, st().config.height};
    Snapshot snap;
    auto tops = user::top_level_windows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        user::Window* w = *it;
        if (w == us.desktop || !w->visible() || w->destroying || w->rect.empty())
            continue;
        Wanted want;
        want.hwnd = w->hwnd;
        want.owner = w->owner ? w->owner->hwnd : HWND();
        want.rect = w->rect;
        want.title = w->text;
        want.menu = w->cls && w->cls->name == kMenuClass;
        want.fills = !want.menu && (w->style & WS_CAPTION) != WS_CAPTION &&
                     gdi::intersect(w->rect, screen) == screen;
        for (user::Window* o = w; o && !want.icon; o = o->owner)
            if (o->cls && o->cls->icon)
                want.icon = o->cls->icon;
        snap.windows.push_back(std::move(want));
    }
    if (user::Window* active = us.active.get())
        snap.active = user::top_level_of(active)->hwnd;
    snap.desktop_focus = us.desktop_focus;
    if (user::Window* top = user::top_level_of(us.capture.get()))
        snap.menu_capture = top->cls && top->cls->name == kMenuClass;
    return snap;
}

// Where a window that is not full screen goes on the desktop.
void place(Native& n, const Wanted& want) {
    n.src = want.rect;
    Native* owner = native_of(want.owner);
    if (owner && (owner->scaled || (owner->fills && !unscaled(*owner)))) {
        // Shown at the scale of the screen-covering window it belongs to.
        int ox = 0, oy = 0;
        SDL_GetWindowPosition(owner->window, &ox, &oy);
        n.scaled = true;
        n.k = owner->k;
        n.off_x = n.off_y = 0;
        n.x = ox + owner->off_x + static_cast<int>((want.rect.left - owner->src.left) * n.k);
        n.y = oy + owner->off_y + static_cast<int>((want.rect.top - owner->src.top) * n.k);
        n.w = std::max(1, static_cast<int>(std::lround(want.rect.width() * n.k)));
        n.h = std::max(1, static_cast<int>(std::lround(want.rect.height() * n.k)));
    } else {
        n.scaled = false;
        n.k = 1.0;
        n.off_x = n.off_y = 0;
        n.x = want.rect.left;
        n.y = want.rect.top;
        n.w = want.rect.width();
        n.h = want.rect.height();
    }
}

void remember_placed(Native& n) {
    n.placed.push_back(SDL_Point{n.x, n.y});
    if (n.placed.size() > 16)
        n.placed.erase(n.placed.begin());
}

std::unique_ptr<Native> create_native(const Wanted& want) {
    auto& s = st();
    auto n = std::make_unique<Native>();
    n->hwnd = want.hwnd;
    n->fills = want.fills;
    n->menu = want.menu;
    n->title = want.title;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x, y, w, h;
    if (want.fills) {
        n->src = want.rect;
        if (s.config.full_screen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            x = y = 0;
            w = s.desktop_w;
            h = s.desktop_h;
        } else {
            flags |= SDL_WINDOW_RESIZABLE;
            x = y = SDL_WINDOWPOS_CENTERED;
            windowed_size(w, h);
        }
    } else {
        place(*n, want);
        flags |= SDL_WINDOW_BORDERLESS;
        if (want.menu)
            flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        x = n->x;
        y = n->y;
        w = n->w;
        h = n->h;
        remember_placed(*n);
    }
    n->window = SDL_CreateWindow(want.title.c_str(), x, y, w, h, flags);
    if (!n->window) {
        kernel::debug_output(kernel::DebugCategory::Display,
                             std::string("screen: no window: ") + SDL_GetError() + "\n");
        return nullptr;
    }
    n->id = SDL_GetWindowID(n->window);
    if (Native* owner = native_of(want.owner); owner && !want.menu)
        SDL_SetWindowModalFor(n->window, owner->window);
    if (want.fills)
        fit(*n);
    return n;
}

// The spare window becomes want's desktop window, when want covers the whole
// screen full screen; false when it cannot.
bool adopt_spare(const Wanted& want) {
    auto& s = st();
    if (!s.spare || !want.fills || !s.config.full_screen ||
        !(want.rect == gdi::DeviceRect{0, 0, s.config.width, s.config.height}))
        return false;
    Native& n = *s.spare;
    n.hwnd = want.hwnd;
    n.title = want.title;
    n.src = want.rect;
    SDL_SetWindowTitle(n.window, want.title.c_str());
    if (Native* owner = native_of(want.owner))
        SDL_SetWindowModalFor(n.window, owner->window);
    return true;
}

gdi::Surface view_of(SDL_Surface* surface) {
    return gdi::Surface{surface->w, surface->h, surface->pitch / 4,
                        static_cast<uint32_t*>(surface->pixels)};
}

void copy_pixels(const gdi::Surface& from, const gdi::Surface& to) {
    const int w = std::min(from.width, to.width), h = std::min(from.height, to.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(to.row(y), from.row(y), static_cast<size_t>(w) * sizeof(uint32_t));
}

// Drawing goes to these pixels from now on; with the lock.
void draw_on(const gdi::Surface& framebuffer) {
    auto& s = st();
    s.framebuffer = framebuffer;
    gdi::set_screen_surface(framebuffer);
    if (s.screen)
        SDL_FreeSurface(s.screen);
    s.screen = SDL_CreateRGBSurfaceWithFormatFrom(framebuffer.pixels, framebuffer.width,
                                                  framebuffer.height, 32, framebuffer.stride * 4,
                                                  SDL_PIXELFORMAT_RGB888);
}

// Whether the window shows exactly the screen, pixel for pixel, from a
// surface laid out as the framebuffer is.
bool can_host(const Native& n, SDL_Surface* surface) {
    auto& s = st();
    int w = 0, h = 0;
    SDL_GetWindowSize(n.window, &w, &h);
    return n.fills && s.config.full_screen && unscaled(n) &&
           n.src == gdi::DeviceRect{0, 0, s.config.width, s.config.height} &&
           surface->w == s.config.width && surface->h == s.config.height && w == surface->w &&
           h == surface->h && surface->format->format == SDL_PIXELFORMAT_RGB888 &&
           surface->pitch % 4 == 0;
}

// The screen moves into the window's surface; with the lock.
void lend(Native& n, SDL_Surface* surface) {
    auto& s = st();
    copy_pixels(s.framebuffer, view_of(surface));
    draw_on(view_of(surface));
    core_framebuffer(false);
    s.host = &n;
    s.host_surface = surface;
    n.redraw = true;
}

// The screen back into a framebuffer of the core's; with the lock. False
// when there is no memory for it: the screen stays where it is.
bool reclaim() {
    auto& s = st();
    if (!s.host)
        return true;
    const gdi::Surface own = core_framebuffer(true);
    if (own.empty())
        return false;
    copy_pixels(s.framebuffer, own);
    draw_on(own);
    s.host->redraw = true;
    s.host = nullptr;
    s.host_surface = nullptr;
    return true;
}

// Before SDL may free the host's surface. False when the session is over
// (or no memory is left): then the screen stays where it is and the window
// with it.
bool reclaim_now() {
    if (!st().host)
        return true;
    PumpLock lock;
    return lock && reclaim();
}

// The desktop windows follow the window manager's top-level windows.
void sync_windows() {
    auto& s = st();
    Snapshot snap;
    std::vector<std::pair<HWND, user::CursorImage>> icons; // of the windows to make
    {
        PumpLock lock;
        if (!lock)
            return;
        // The screen moves into the spare window's surface at the first
        // chance, before the window that takes it is shown.
        if (!s.host && s.spare)
            lend(*s.spare, s.spare_surface);
        snap = take_snapshot();
        for (const Wanted& want : snap.windows)
            if (!native_of(want.hwnd) && want.icon && !want.menu)
                if (const user::CursorImage* icon = user::icon_image(want.icon))
                    icons.emplace_back(want.hwnd, *icon);
    }
    // Gone or changed beyond what a move mends: away with them.
    std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) {
        auto it = std::find_if(snap.windows.begin(), snap.windows.end(),
                               [&](const Wanted& w) { return w.hwnd == n->hwnd; });
        bool keep = it != snap.windows.end() && it->fills == n->fills && it->menu == n->menu;
        if (!keep && n.get() == s.host && !reclaim_now())
            keep = true;
        if (!keep)
            SDL_DestroyWindow(n->window);
        return !keep;
    });
    std::vector<Native*> shown;
    for (const Wanted& want : snap.windows) {
        Native* n = native_of(want.hwnd);
        if (!n) {
            auto made = adopt_spare(want) ? std::move(s.spare) : create_native(want);
            if (!made)
                continue;
            n = made.get();
            s.natives.push_back(std::move(made));
            for (const auto& [hwnd, icon] : icons)
                if (hwnd == want.hwnd)
                    set_icon(n->window, icon);
            shown.push_back(n);
            continue;
        }
        if (n->title != want.title) {
            n->title = want.title;
            SDL_SetWindowTitle(n->window, want.title.c_str());
        }
        if (n->fills) {
            if (!(n->src == want.rect)) {
                n->src = want.rect;
                fit(*n);
                n->redraw = true;
            }
            continue;
        }
        const int old_w = n->w, old_h = n->h, old_x = n->x, old_y = n->y;
        place(*n, want);
        if (n->x != old_x || n->y != old_y) {
            SDL_SetWindowPosition(n->window, n->x, n->y);
            remember_placed(*n);
        }
        if (n->w != old_w || n->h != old_h) {
            SDL_SetWindowSize(n->window, n->w, n->h);
            n->redraw = true;
        }
    }
    for (Native* n : shown)
        SDL_ShowWindow(n->window);
    // The program activated a window of its own: the desktop raises it.
    if (!snap.desktop_focus || !snap.active) {
        s.raised = HWND();
    } else if (snap.active != s.raised) {
        s.raised = snap.active;
        Native* n = native_of(snap.active);
        if (n && !n->menu && SDL_GetKeyboardFocus() != n->window)
            SDL_RaiseWindow(n->window);
    }
    // An open menu sees the clicks made anywhere, to close when the user
    // clicks elsewhere.
    if (snap.menu_capture != s.captured)
        s.captured = SDL_CaptureMouse(snap.menu_capture ? SDL_TRUE : SDL_FALSE) == 0
                         ? snap.menu_capture
                         : false;
}

void note_first_frame() {
    auto& s = st();
    if (!s.first_frame)
        return;
    s.first_frame = false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    std::snprintf(line, sizeof line, "screen: first frame at %lld.%09ld (monotonic)\n",
                  static_cast<long long>(now.tv_sec), now.tv_nsec);
    kernel::debug_output(kernel::DebugCategory::Display, line);
}

void present(bool everything) {
    auto& s = st();
    s.damage_posted.store(false);
    if (!single())
        sync_windows();
    struct Target {
        Native* n;
        SDL_Surface* surface;
        std::vector<SDL_Rect> rects;
    };
    if (s.host && !can_host(*s.host, s.host_surface) && !reclaim_now())
        return;
    std::vector<Target> targets;
    for (auto& n : s.natives) {
        SDL_Surface* surface = n.get() == s.host ? s.host_surface : SDL_GetWindowSurface(n->window);
        if (surface)
            targets.push_back(Target{n.get(), surface, {}});
    }
    const gdi::DeviceRect screen{0, 0, s.config.width, s.config.height};
    {
        PumpLock lock;
        if (!lock)
            return;
        for (Target& t : targets)
            if (!s.host && can_host(*t.n, t.surface))
                lend(*t.n, t.surface);
        gdi::RectList damage = gdi::take_screen_damage();
        for (Target& t : targets) {
            Native& n = *t.n;
            const gdi::DeviceRect shown = gdi::intersect(n.src, screen);
            if (shown.empty())
                continue;
            const bool all = everything || n.redraw;
            if (t.n == s.host) {
                // Drawn already: only what changed goes to the display.
                if (all)
                    t.rects.push_back(SDL_Rect{0, 0, shown.width(), shown.height()});
                else
                    for (const auto& r : damage)
                        if (gdi::DeviceRect c = gdi::intersect(r, shown); !c.empty())
                            t.rects.push_back(SDL_Rect{c.left, c.top, c.width(), c.height()});
            } else if (unscaled(n)) {
                gdi::RectList parts = all ? gdi::RectList{shown} : gdi::RectList{};
                if (!all)
                    for (const auto& r : damage)
                        if (gdi::DeviceRect c = gdi::intersect(r, shown); !c.empty())
                            parts.push_back(c);
                for (const auto& c : parts) {
                    SDL_Rect from{c.left, c.top, c.width(), c.height()};
                    SDL_Rect to{c.left - n.src.left, c.top - n.src.top, c.width(), c.height()};
                    SDL_BlitSurface(s.screen, &from, t.surface, &to);
                    t.rects.push_back(
                        SDL_Rect{c.left - n.src.left, c.top - n.src.top, c.width(), c.height()});
                }
            } else {
                bool touched = all;
                for (const auto& r : damage)
                    touched = touched || !gdi::intersect(r, shown).empty();
                if (!touched)
                    continue;
                // Scaled: the whole picture again, so that every pixel
                // samples the screen the same way whatever changed.
                if (all)
                    SDL_FillRect(t.surface, nullptr, SDL_MapRGB(t.surface->format, 0, 0, 0));
                SDL_Rect from{shown.left, shown.top, shown.width(), shown.height()};
                SDL_Rect to{n.off_x + static_cast<int>((shown.left - n.src.left) * n.k),
                            n.off_y + static_cast<int>((shown.top - n.src.top) * n.k),
                            static_cast<int>(std::lround(shown.width() * n.k)),
                            static_cast<int>(std::lround(shown.height() * n.k))};
                SDL_BlitScaled(s.screen, &from, t.surface, &to);
                t.rects.push_back(SDL_Rect{0, 0, t.surface->w, t.surface->h});
            }
            n.redraw = false;
        }
    }
    bool drawn = false;
    for (Target& t : targets)
        if (!t.rects.empty()) {
            const bool shown = SDL_UpdateWindowSurfaceRects(t.n->window, t.rects.data(),
                                                            static_cast<int>(t.rects.size())) == 0;
            if (!shown && t.n == s.host) {
                // SDL has let the surface go stale (a resize): the screen
                // leaves it before SDL makes another, and is shown again.
                if (reclaim_now())
                    push(kDamage);
                continue;
            }
            drawn = true;
        }
    if (drawn)
        note_first_frame();
}

// The beep holds an audio device only while its tone plays: some audio
// drivers have a single device, which the synthesizer must be able to open
// again after it closed it.
Uint32 beep_check(Uint32, void*) {
    push(kBeepPlayed);
    return 0;
}

void beep_played() {
    auto& s = st();
    if (!s.audio)
        return;
    if (SDL_GetQueuedAudioSize(s.audio) > 0) {
        SDL_AddTimer(100, beep_check, nullptr);
        return;
    }
    SDL_CloseAudioDevice(s.audio);
    s.audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void beep_now() {
    auto& s = st();
    if (!s.audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (s.audio)
            SDL_PauseAudioDevice(s.audio, 0);
        else
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!s.audio)
        return; // no sound here: the beep is silent
    // A short 880 Hz tone, faded at both ends so that it does not click.
    constexpr int rate = 22050, n = rate / 8;
    std::vector<int16_t> samples(n);
    for (int i = 0; i < n; ++i) {
        double env = std::min({1.0, i / 200.0, (n - i) / 200.0});
        samples[i] = static_cast<int16_t>(6000 * env * std::sin(2 * M_PI * 880.0 * i / rate));
    }
    SDL_QueueAudio(s.audio, samples.data(), static_cast<Uint32>(samples.size() * sizeof(int16_t)));
    SDL_AddTimer(200, beep_check, nullptr);
}

// F11: a window covering the screen (the single window, or a program's
// window over all of it) goes full screen or into a window of its own, and
// the choice is kept for the next start.
void toggle_full_screen() {
    auto& s = st();
    s.config.full_screen = !s.config.full_screen;
    {
        PumpLock lock;
        if (!lock)
            return;
        WriteProfileString("Desktop", "FullScreen", s.config.full_screen ? "1" : "0");
        reclaim();
    }
    if (s.spare && s.host != s.spare.get()) {
        SDL_DestroyWindow(s.spare->window);
        s.spare.reset();
    }
    for (auto& n : s.natives) {
        if (!n->fills)
            continue;
        if (s.config.full_screen) {
            SDL_SetWindowFullscreen(n->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            int w, h;
            windowed_size(w, h);
            SDL_SetWindowFullscreen(n->window, 0);
            SDL_SetWindowResizable(n->window, SDL_TRUE);
            SDL_SetWindowSize(n->window, w, h);
            SDL_SetWindowPosition(n->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        fit(*n);
        n->redraw = true;
    }
}

// Keyboard focus left a window of ours: unless another one has it now, the
// programs lose the desktop's focus.
void check_focus() {
    SDL_Window* focused = SDL_GetKeyboardFocus();
    if (focused && native_by_id(SDL_GetWindowID(focused)))
        return;
    if (PumpLock lock; lock)
        user::inject_desktop_focus(false);
}

void window_event(const SDL_WindowEvent& e) {
    Native* n = native_by_id(e.windowID);
    if (!n)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        if (n->menu)
            break;
        if (PumpLock lock; lock)
            user::inject_desktop_focus(true, n->hwnd);
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST:
        push(kFocusCheck);
        break;
    case SDL_WINDOWEVENT_CLOSE: {
        PumpLock lock;
        if (!lock)
            break;
        if (!n->hwnd) {
            user::request_close_main_windows();
        } else if (!n->menu) {
            // As Alt+F4 in the window: its system menu's Close, unless a
            // modal dialog keeps it disabled.
            user::Window* w = user::find_window(n->hwnd);
            if (w && user::really_enabled(w))
                PostMessage(n->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    }
    case SDL_WINDOWEVENT_MOVED: {
        if (n->fills || n->scaled || n->menu || !n->hwnd)
            break;
        auto it = std::find_if(n->placed.begin(), n->placed.end(), [&](const SDL_Point& p) {
            return p.x == e.data1 && p.y == e.data2;
        });
        if (it != n->placed.end()) {
            n->placed.erase(n->placed.begin(), it + 1);
            break; // where the program put it
        }
        n->x = e.data1;
        n->y = e.data2;
        if (PumpLock lock; lock)
            user::inject_window_moved(n->hwnd, e.data1, e.data2);
        break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (n->fills)
            fit(*n);
        n->redraw = true;
        present(false);
        rescale_cursor();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        n->redraw = true;
        present(false);
        break;
    case SDL_WINDOWEVENT_ENTER:
        rescale_cursor();
        break;
    default:
        break;
    }
}

void mouse_button(const SDL_MouseButtonEvent& e) {
    int x, y;
    if (!to_screen(e.windowID, e.x, e.y, x, y))
        return;
    user::MouseButton b = e.button == SDL_BUTTON_RIGHT    ? user::MouseButton::Right
                          : e.button == SDL_BUTTON_MIDDLE ? user::MouseButton::Middle
                                                          : user::MouseButton::Left;
    Native* n = native_by_id(e.windowID);
    PumpLock lock;
    if (!lock)
        return;
    auto& us = user::state();
    if (e.type == SDL_MOUSEBUTTONDOWN && n && n->hwnd && !n->menu && !us.capture.alive() &&
        (!us.active.alive() || user::top_level_of(us.active.get())->hwnd != n->hwnd)) {
        // The desktop stacks its windows, and the click belongs to the one
        // it was made in: that window comes first (as the click would
        // activate it anyway).
        user::inject_desktop_focus(true, n->hwnd);
    }
    user::inject_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, x, y);
}

// Returns false when the pump must stop.
bool handle_request(int code) {
    switch (code) {
    case kDamage:
        present(false);
        break;
    case kCursor:
        apply_cursor();
        break;
    case kBeep:
        beep_now();
        break;
    case kBeepPlayed:
        beep_played();
        break;
    case kFocusCheck:
        check_focus();
        break;
    case kStop:
        return false;
    }
    return true;
}

bool handle(const SDL_Event& e) {
    auto& s = st();
    if (e.type == s.event_type)
        return handle_request(e.user.code);
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        int x, y;
        if (!to_screen(e.motion.windowID, e.motion.x, e.motion.y, x, y))
            break;
        if (PumpLock lock; lock)
            user::inject_mouse_move(x, y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        mouse_button(e.button);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // F11 is the screen's while a window covers it; else the
        // program's, as any key.
        if (e.key.keysym.sym == SDLK_F11 &&
            !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT | KMOD_GUI)) &&
            std::any_of(s.natives.begin(), s.natives.end(),
                        [](const std::unique_ptr<Native>& n) { return n->fills; })) {
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                toggle_full_screen();
                present(true);
            }
            break;
        }
        int vk = virtual_key_of(e.key.keysym.sym);
        if (PumpLock lock; vk && lock)
            user::inject_key(vk, e.type == SDL_KEYDOWN);
        break;
    }
    case SDL_DROPFILE: {
        std::string file = e.drop.file ? e.drop.file : "";
        SDL_free(e.drop.file);
        if (PumpLock lock; lock) {
            POINT p = user::cursor_position();
            user::inject_drop(p.x, p.y, {file});
        }
        break;
    }
    case SDL_WINDOWEVENT:
        window_event(e.window);
        break;
    case SDL_SYSWMEVENT:
        if (int x, y; e.syswm.msg && x11_pointer_event(*e.syswm.msg, x, y))
            s.pointer = SDL_Point{x, y};
        break;
    default:
        break;
    }
    return true;
}

// Returns when asked to stop, or when the display went away (then nothing
// more of SDL's video is called: its connection is dead).
bool pump_loop() {
    auto& s = st();
    SDL_Event e;
    while (s.x_fd >= 0) {
        SDL_PumpEvents();
        if (s.lost.load())
            return false;
        while (SDL_PollEvent(&e)) {
            if (!handle(e))
                return true;
            if (s.lost.load())
                return false;
        }
        std::vector<int> requests;
        {
            std::lock_guard lock(s.requests_mutex);
            requests.swap(s.requests);
        }
        for (int code : requests) {
            if (!handle_request(code))
                return true;
            if (s.lost.load())
                return false;
        }
        if (!requests.empty())
            continue;
        x11_flush();
        pollfd fds[2] = {{s.x_fd, POLLIN, 0}, {s.wake_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN)) {
            uint64_t count;
            ssize_t r = read(s.wake_fd, &count, sizeof count);
            (void)r;
        }
    }
    for (;;) {
        const bool got = SDL_WaitEvent(&e) != 0;
        if (s.lost.load())
            return false;
        if (got && !handle(e))
            return true;
    }
}

void display_lost() {
    auto& s = st();
    if (s.lost.exchange(true))
        return;
    std::fputs("screen: the display went away: the session ends\n", stderr);
    std::fflush(stderr);
    if (s.x_fd < 0) {
        // Out of SDL's wait (Xlib drops what it would send now).
        SDL_Event e{};
        e.type = s.event_type;
        e.user.code = kStop;
        SDL_PushEvent(&e);
    }
    user::request_session_end();
}

int desktop_dpi() {
    int dpi = x11_resource_dpi();
    if (dpi <= 0) {
        float h = 0;
        if (SDL_GetDisplayDPI(0, nullptr, &h, nullptr) == 0)
            dpi = static_cast<int>(h + 0.5f);
    }
    // Halfway between the two scales Win16 programs know.
    return dpi >= 108 ? 120 : 96;
}

// A hidden full-screen window whose surface can hold the screen, kept as
// the spare one; none when the display gives no such surface.
void make_spare() {
    auto& s = st();
    auto n = std::make_unique<Native>();
    n->fills = true;
    n->src = gdi::DeviceRect{0, 0, s.config.width, s.config.height};
    n->window = SDL_CreateWindow("", 0, 0, s.desktop_w, s.desktop_h,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!n->window)
        return;
    n->id = SDL_GetWindowID(n->window);
    fit(*n);
    SDL_Surface* surface = SDL_GetWindowSurface(n->window);
    if (!surface || !can_host(*n, surface)) {
        SDL_DestroyWindow(n->window);
        return;
    }
    // Its pixels are touched here, while the programs start, rather than
    // when the screen moves in.
    SDL_FillRect(surface, nullptr, 0);
    s.spare = std::move(n);
    s.spare_surface = surface;
}

bool start_sdl(ScreenConfig& config, std::string* error) {
    auto& s = st();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Window surfaces of the display's own, never a texture (OpenGL).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        *error = "no display: set DISPLAY, or ZYM_SCREEN=headless";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error =
            std::string("no display (") + SDL_GetError() + "): set DISPLAY, or ZYM_SCREEN=headless";
        return false;
    }
    s.event_type = SDL_RegisterEvents(1);
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        // Each X event comes first as it is, so that the pointer's desktop
        // position at each mouse event is known.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        x11_on_lost_display(display_lost);
        // SDL's connection is known through a window; it outlives the
        // window, which goes at once (no tool or desktop sees it).
        SDL_Window* probe =
            SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        s.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (s.wake_fd >= 0)
            s.x_fd = x11_watch(probe);
        if (probe)
            SDL_DestroyWindow(probe);
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        s.desktop_w = mode.w;
        s.desktop_h = mode.h;
    } else {
        s.desktop_w = config.width;
        s.desktop_h = config.height;
    }
    if (!config.dpi_set)
        config.dpi = desktop_dpi();
    if (config.native_windows) {
        config.width = s.desktop_w;
        config.height = s.desktop_h;
    }
    s.config = config;
    if (config.native_windows)
        return true;
    auto n = std::make_unique<Native>();
    n->fills = true;
    n->src = gdi::DeviceRect{0, 0, config.width, config.height};
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    int w = config.width, h = config.height;
    if (config.full_screen) {
        w = s.desktop_w;
        h = s.desktop_h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    n->window =
        SDL_CreateWindow("Yuledays", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!n->window) {
        *error = std::string("screen: cannot make the window: ") + SDL_GetError();
        return false;
    }
    n->id = SDL_GetWindowID(n->window);
    fit(*n);
    s.natives.push_back(std::move(n));
    return true;
}

void end_sdl() {
    auto& s = st();
    if (s.cursor)
        SDL_FreeCursor(s.cursor);
    if (s.audio)
        SDL_CloseAudioDevice(s.audio);
    // A window still holding the screen stays, and SDL with it, until the
    // process ends: a task may draw on it yet.
    for (auto& n : s.natives)
        if (n.get() != s.host)
            SDL_DestroyWindow(n->window);
    std::erase_if(s.natives, [&](const std::unique_ptr<Native>& n) { return n.get() != s.host; });
    if (s.spare && s.spare.get() != s.host) {
        SDL_DestroyWindow(s.spare->window);
        s.spare.reset();
    }
    if (s.host)
        return;
    if (s.screen)
        SDL_FreeSurface(s.screen);
    SDL_Quit();
}

bool open(ScreenConfig& config, std::string* error) {
    auto& s = st();
    std::promise<std::string> ready;
    auto started = ready.get_future();
    std::promise<void> done;
    s.pump_done = done.get_future();
    auto shown = s.shown.get_future();
    s.pump =
        std::thread([&ready, &config, done = std::move(done), shown = std::move(shown)]() mutable {
            std::string why;
            bool ok = start_sdl(config, &why);
            ready.set_value(ok ? std::string() : why);
            if (ok) {
                shown.wait();
                if (!single() && st().config.full_screen)
                    make_spare();
                present(true);
                if (pump_loop())
                    end_sdl();
            }
            done.set_value();
        });
    std::string why = started.get();
    if (!why.empty()) {
        s.pump.join();
        *error = why;
        return false;
    }
    return true;
}

void show(const gdi::Surface& framebuffer) {
    auto& s = st();
    s.framebuffer = framebuffer;
    s.config.width = framebuffer.width;
    s.config.height = framebuffer.height;
    s.screen = SDL_CreateRGBSurfaceWithFormatFrom(framebuffer.pixels, framebuffer.width,
                                                  framebuffer.height, 32, framebuffer.stride * 4,
                                                  SDL_PIXELFORMAT_RGB888);
    s.shown.set_value();
}

void close() {
    auto& s = st();
    s.closing.store(true);
    if (!s.pump.joinable())
        return;
    // A display that went away, or one that stops answering, must not hold
    // up the end of the session: after a second the pump is left behind.
    if (!s.lost.load()) {
        push(kStop);
        if (s.pump_done.wait_for(std::chrono::seconds(1)) == std::future_status::ready) {
            s.pump.join();
            return;
        }
    }
    s.pump.detach();
}

void show_cursor(const user::CursorImage* image) {
    auto& s = st();
    {
        std::lock_guard lock(s.mutex);
        s.cursor_hidden = image == nullptr;
        if (image)
            s.pending_cursor = *image;
        s.cursor_changed = true;
    }
    push(kCursor);
}

void beep() {
    push(kBeep);
}

void damage() {
    // One pending redraw at a time: the pump takes all damage at once.
    if (!st().damage_posted.exchange(true))
        push(kDamage);
}

} // namespace

const Backend& sdl_backend() {
    static const Backend b{"sdl", open, show, close, show_cursor, beep, damage};
    return b;
}

} // namespace win16::display
