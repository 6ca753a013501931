// The screen as one SDL2 window titled "Yuledays".
//
// Everything SDL runs on one pump thread of its own: it opens the window,
// waits for events (SDL_WaitEvent: the process sleeps while nothing
// happens), turns them into raw input for the window manager and copies
// the damaged parts of the framebuffer to the window's texture. Other
// threads only push events to it: damage, a new cursor, a pointer warp, a
// beep. The logical screen is scaled into the window with its aspect kept
// (SDL's logical size), which also scales pointer coordinates back.
#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "display/backend.h"
#include "display/sdl/keys.h"
#include "gdi/screen.h"
#include "kernel/scheduler.h"
#include "user/input.h"
#include "user/lifecycle.h"

namespace win16::display {
namespace {

enum UserCode { kDamage = 1, kCursor, kWarp, kBeep, kBeepPlayed, kStop };

struct SdlState {
    std::thread pump;
    Uint32 event_type = 0;
    ScreenConfig config;
    gdi::Surface framebuffer;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_Cursor* cursor = nullptr;
    SDL_AudioDeviceID audio = 0;

    std::mutex mutex; // the requests below
    std::optional<user::CursorImage> pending_cursor;
    bool cursor_hidden = false;
    bool cursor_changed = false;
    int warp_x = 0, warp_y = 0;

    std::atomic<bool> damage_posted{false};
};

SdlState& st() {
    static SdlState s;
    return s;
}

void push(UserCode code) {
    SDL_Event e{};
    e.type = st().event_type;
    e.user.code = code;
    SDL_PushEvent(&e);
}

// The scale from logical pixels to window pixels, for cursor sizes.
double screen_scale() {
    auto& s = st();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    double sx = static_cast<double>(ww) / s.config.width,
           sy = static_cast<double>(wh) / s.config.height;
    double k = std::min(sx, sy);
    return k > 0 ? k : 1.0;
}

// A mono SDL cursor from the masks, scaled with the screen: SDL's
// monochrome cursors know black, white, transparent and inverted pixels.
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
    double k = screen_scale();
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

void present(bool everything) {
    auto& s = st();
    s.damage_posted.store(false);
    gdi::RectList damage;
    {
        kernel::SystemLockGuard lock;
        damage = gdi::take_screen_damage();
        if (everything)
            damage = {gdi::DeviceRect{0, 0, s.config.width, s.config.height}};
        for (const auto& r : damage) {
            gdi::DeviceRect c = gdi::intersect(r, {0, 0, s.config.width, s.config.height});
            if (c.empty())
                continue;
            SDL_Rect sr{c.left, c.top, c.width(), c.height()};
            const uint32_t* src = s.framebuffer.row(c.top) + c.left;
            SDL_UpdateTexture(s.texture, &sr, src, s.framebuffer.stride * 4);
        }
    }
    if (damage.empty() && !everything)
        return;
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_RenderPresent(s.renderer);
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

int clamp_x(int x) {
    return std::clamp(x, 0, st().config.width - 1);
}
int clamp_y(int y) {
    return std::clamp(y, 0, st().config.height - 1);
}

// Returns false when the pump must stop.
bool handle(const SDL_Event& e) {
    auto& s = st();
    if (e.type == s.event_type) {
        switch (e.user.code) {
        case kDamage:
            present(false);
            break;
        case kCursor:
            apply_cursor();
            break;
        case kWarp: {
            int x, y;
            {
                std::lock_guard lock(s.mutex);
                x = s.warp_x;
                y = s.warp_y;
            }
            double k = screen_scale();
            int ww, wh;
            SDL_GetWindowSize(s.window, &ww, &wh);
            int offx = static_cast<int>((ww - s.config.width * k) / 2);
            int offy = static_cast<int>((wh - s.config.height * k) / 2);
            SDL_WarpMouseInWindow(s.window, offx + static_cast<int>(x * k),
                                  offy + static_cast<int>(y * k));
            break;
        }
        case kBeep:
            beep_now();
            break;
        case kBeepPlayed:
            beep_played();
            break;
        case kStop:
            return false;
        }
        return true;
    }
    switch (e.type) {
    case SDL_MOUSEMOTION: {
        kernel::SystemLockGuard lock;
        user::inject_mouse_move(clamp_x(e.motion.x), clamp_y(e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        user::MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? user::MouseButton::Right
                              : e.button.button == SDL_BUTTON_MIDDLE ? user::MouseButton::Middle
                                                                     : user::MouseButton::Left;
        kernel::SystemLockGuard lock;
        user::inject_mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN, clamp_x(e.button.x),
                                  clamp_y(e.button.y));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = virtual_key_of(e.key.keysym.sym);
        if (vk) {
            kernel::SystemLockGuard lock;
            user::inject_key(vk, e.type == SDL_KEYDOWN);
        }
        break;
    }
    case SDL_DROPFILE: {
        std::string file = e.drop.file ? e.drop.file : "";
        SDL_free(e.drop.file);
        kernel::SystemLockGuard lock;
        POINT p = user::cursor_position();
        user::inject_drop(p.x, p.y, {file});
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            kernel::SystemLockGuard lock;
            user::inject_desktop_focus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE: {
            kernel::SystemLockGuard lock;
            user::request_close_main_windows();
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
            present(true);
            {
                std::lock_guard lock(s.mutex);
                s.cursor_changed = true; // rescale
            }
            apply_cursor();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return true;
}

void pump_loop() {
    SDL_Event e;
    for (;;) {
        if (!SDL_WaitEvent(&e))
            continue;
        if (!handle(e))
            return;
    }
}

bool start_sdl(std::string* error) {
    auto& s = st();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        *error = "no display: set DISPLAY, or ZYM_SCREEN=headless";
        return false;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = "no display: set DISPLAY, or ZYM_SCREEN=headless";
        return false;
    }
    s.event_type = SDL_RegisterEvents(1);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int w = s.config.width, h = s.config.height;
    if (s.config.full_screen) {
        // The window takes the desktop's size; the logical screen is scaled
        // into it with its aspect kept.
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            w = mode.w;
            h = mode.h;
        }
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    s.window =
        SDL_CreateWindow("Yuledays", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!s.window) {
        *error = std::string("screen: cannot make the window: ") + SDL_GetError();
        return false;
    }
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (!s.renderer)
        s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) {
        *error = std::string("screen: no renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RenderSetLogicalSize(s.renderer, s.config.width, s.config.height);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  s.config.width, s.config.height);
    if (!s.texture) {
        *error = std::string("screen: no texture: ") + SDL_GetError();
        return false;
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

bool open(const ScreenConfig& config, const gdi::Surface& framebuffer, std::string* error) {
    auto& s = st();
    s.config = config;
    s.framebuffer = framebuffer;
    std::promise<std::string> ready;
    auto started = ready.get_future();
    s.pump = std::thread([&ready] {
        std::string why;
        bool ok = start_sdl(&why);
        ready.set_value(ok ? std::string() : why);
        if (!ok)
            return;
        present(true);
        pump_loop();
        auto& st2 = st();
        if (st2.cursor)
            SDL_FreeCursor(st2.cursor);
        if (st2.audio)
            SDL_CloseAudioDevice(st2.audio);
        SDL_DestroyTexture(st2.texture);
        SDL_DestroyRenderer(st2.renderer);
        SDL_DestroyWindow(st2.window);
        SDL_Quit();
    });
    std::string why = started.get();
    if (!why.empty()) {
        s.pump.join();
        *error = why;
        return false;
    }
    return true;
}

void close() {
    auto& s = st();
    if (s.pump.joinable()) {
        push(kStop);
        s.pump.join();
    }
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

void warp_pointer(int x, int y) {
    auto& s = st();
    {
        std::lock_guard lock(s.mutex);
        s.warp_x = x;
        s.warp_y = y;
    }
    push(kWarp);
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
    static const Backend b{"sdl", open, close, show_cursor, warp_pointer, beep, damage};
    return b;
}

} // namespace win16::display
