#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <sys/mman.h>

#include "gdi/env.h"
#include "gdi/screen.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "win16/kernel.h"

namespace win16::display {
namespace {

// The core's framebuffer, mapped on its own so that letting it go always
// hands its pages back (a freed heap block of that size may stay resident).
class Pixels {
public:
    Pixels() = default;
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    ~Pixels() { release(); }

    // Zeroed; null when the memory cannot be had.
    uint32_t* make(size_t count) {
        release();
        void* p = mmap(nullptr, count * sizeof(uint32_t), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return nullptr;
        m_data = static_cast<uint32_t*>(p);
        m_count = count;
        return m_data;
    }
    void release() {
        if (m_data)
            munmap(m_data, m_count * sizeof(uint32_t));
        m_data = nullptr;
        m_count = 0;
    }

private:
    uint32_t* m_data = nullptr;
    size_t m_count = 0;
};

struct DisplayState {
    const Backend* backend = nullptr;
    ScreenConfig config;
    Pixels pixels;
    std::optional<ScreenConfig> forced_headless;
    bool closed = false;
};

// Never destroyed: a task or the display's pump may still draw on the
// screen's pixels while the process's exit handlers run.
DisplayState& ds() {
    return kernel::process_wide<DisplayState>();
}

bool valid_size(int width, int height) {
    // The screen's sizes travel in 16-bit RECTs.
    return width >= 320 && width <= 8192 && height >= 200 && height <= 8192;
}

ScreenConfig read_config() {
    ScreenConfig c;
    c.native_windows = GetProfileInt("Desktop", "SingleWindow", 0) == 0;
    c.width = static_cast<int>(GetProfileInt("Desktop", "Width", 800));
    c.height = static_cast<int>(GetProfileInt("Desktop", "Height", 600));
    if (!valid_size(c.width, c.height)) {
        c.width = 800;
        c.height = 600;
    }
    c.full_screen = GetProfileInt("Desktop", "FullScreen", c.native_windows ? 1 : 0) != 0;
    const UINT dpi = GetProfileInt("Desktop", "LogPixels", 0);
    c.dpi_set = dpi != 0;
    c.dpi = dpi == 120 ? 120 : 96;
    return c;
}

void say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void close_at_exit() {
    close();
}

} // namespace

void use_headless(int width, int height) {
    ScreenConfig c;
    c.width = width;
    c.height = height;
    ds().forced_headless = c;
}

void ensure_open() {
    auto& s = ds();
    if (s.backend)
        return;
    const char* choice = std::getenv("ZYM_SCREEN");
    const Backend* backend = &sdl_backend();
    if (s.forced_headless) {
        backend = &headless_backend();
        s.config = *s.forced_headless;
    } else {
        s.config = read_config();
        if (choice && std::strcmp(choice, "headless") == 0) {
            backend = &headless_backend();
        } else if (choice && *choice && std::strcmp(choice, "sdl") != 0) {
            say(std::string("ZYM_SCREEN=") + choice +
                ": unknown screen (headless or sdl): using sdl");
        }
    }
    std::string error;
    if (!backend->open(s.config, &error)) {
        // The program goes on without a screen rather than ending inside
        // the library: its music and its files still work.
        say(error + "; going on without a screen");
        backend = &headless_backend();
        s.config.native_windows = false;
        backend->open(s.config, &error);
    }
    if (!valid_size(s.config.width, s.config.height)) {
        s.config.width = 800;
        s.config.height = 600;
    }
    if (!s.config.dpi_set)
        gdi::env::set_desktop_pixels_per_inch(s.config.dpi);
    uint32_t* pixels = s.pixels.make(static_cast<size_t>(s.config.width) * s.config.height);
    if (!pixels)
        throw std::bad_alloc();
    gdi::Surface surface{s.config.width, s.config.height, s.config.width, pixels};
    s.backend = backend;
    gdi::set_screen_surface(surface);
    gdi::set_damage_listener([] {
        if (const Backend* b = ds().backend)
            b->damage();
    });
    backend->show(surface);
    kernel::debug_output(
        kernel::DebugCategory::Display,
        std::string("screen: ") + backend->name + " " + std::to_string(s.config.width) + "x" +
            std::to_string(s.config.height) + " at " + std::to_string(s.config.dpi) + " dpi" +
            (s.config.native_windows ? ", native windows" : "") + "\n");
    std::atexit(close_at_exit);
}

gdi::Surface core_framebuffer(bool wanted) {
    auto& s = ds();
    if (!wanted) {
        s.pixels.release();
        return {};
    }
    uint32_t* pixels = s.pixels.make(static_cast<size_t>(s.config.width) * s.config.height);
    if (!pixels)
        return {};
    return gdi::Surface{s.config.width, s.config.height, s.config.width, pixels};
}

bool is_open() {
    return ds().backend != nullptr;
}

const ScreenConfig& config() {
    return ds().config;
}

void close() {
    auto& s = ds();
    if (!s.backend || s.closed)
        return;
    s.closed = true;
    s.backend->close();
}

} // namespace win16::display

// The window manager's side of the screen.
namespace win16::user {

void screen_size(int& width, int& height) {
    display::ensure_open();
    width = display::config().width;
    height = display::config().height;
}

void show_screen_cursor(const CursorImage* image) {
    if (display::is_open())
        display::ds().backend->show_cursor(image);
}

void screen_beep() {
    if (display::is_open())
        display::ds().backend->beep();
}

} // namespace win16::user
