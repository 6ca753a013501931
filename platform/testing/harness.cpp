#include "testing/harness.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "display/display.h"
#include "gdi/screen.h"
#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "mmsystem/virtual/virtual_midi.h"
#include "user/cursors.h"
#include "user/input.h"
#include "user/lifecycle.h"
#include "user/queue.h"
#include "user/state.h"

namespace win16::testing {

struct Session::Impl {
    std::mutex debug_mutex;
    std::string debug;
    uint64_t last_click_us = 0;
    bool clicked = false;
    UINT call_message = 0;
    std::string windir;
};

namespace {

// The function call_in() hands to a client task.
struct Call {
    std::function<void()> fn;
    bool done = false;
};

UINT g_call_message = 0;

user::MouseButton to_user(Button b) {
    switch (b) {
    case Button::Right:
        return user::MouseButton::Right;
    case Button::Middle:
        return user::MouseButton::Middle;
    default:
        return user::MouseButton::Left;
    }
}

WindowInfo describe(const user::Window* w) {
    WindowInfo i;
    i.hwnd = w->hwnd;
    i.class_name = w->cls ? w->cls->name : "";
    i.text = w->text;
    i.style = w->style;
    i.visible = user::really_visible(w);
    i.enabled = w->enabled();
    i.rect = user::to_rect(w->rect);
    for (const user::Window* c : w->children)
        i.children.push_back(describe(c));
    return i;
}

HWND find_in(const std::vector<WindowInfo>& tree, const std::string& cls, const std::string& text) {
    for (const auto& w : tree) {
        if ((cls.empty() || w.class_name == cls) && (text.empty() || w.text == text))
            return w.hwnd;
        if (HWND h = find_in(w.children, cls, text))
            return h;
    }
    return HWND();
}

} // namespace

int message_loop() {
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (!msg.hwnd && msg.message == g_call_message && g_call_message) {
            auto* call = reinterpret_cast<Call*>(msg.lParam);
            call->fn();
            call->done = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

Session::Session(SessionOptions options) : m(std::make_unique<Impl>()) {
    // Settings and files of the session go to a fresh Windows directory, so
    // that no test reads or writes the user's.
    if (!getenv("ZYM_WINDIR")) {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "yuledays-test-XXXXXX").string();
        if (mkdtemp(tmpl.data())) {
            m->windir = tmpl;
            setenv("ZYM_WINDIR", tmpl.c_str(), 1);
        }
    }
    kernel::boot_session();
    kernel::use_virtual_clock();
    kernel::set_debug_capture([this](std::string_view text) {
        std::lock_guard lock(m->debug_mutex);
        m->debug.append(text);
    });
    if (options.virtual_midi_only)
        mmsystem::virtual_midi::skip_system_devices();
    display::use_headless(options.width, options.height);
    kernel::SystemLockGuard lock;
    user::ensure_window_manager();
    g_call_message = RegisterWindowMessage("win16 harness call");
    m->call_message = g_call_message;
}

Session::~Session() {
    {
        kernel::SystemLockGuard lock;
        // Every task is asked to leave its loop, as at the end of a session.
        user::end_session_now({});
        for (auto& [hwnd, q] : user::top_level_posting_queues()) {
            q->quit = true;
            kernel::wake(q->task);
        }
    }
    kernel::wait_until_idle(std::chrono::seconds(2));
    kernel::set_debug_capture({});
    if (!m->windir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m->windir, ec);
    }
}

HTASK Session::start_task(const std::string& name, std::function<int()> body) {
    HTASK t = kernel::start_task(name, HINSTANCE(), std::move(body));
    run_until_idle();
    return t;
}

HTASK Session::start_client(const std::string& name, std::function<void()> setup) {
    return start_task(name, [setup = std::move(setup)] {
        // Makes the queue before anything is sent to it.
        MSG msg;
        PeekMessage(&msg, HWND(), 0, 0, PM_NOREMOVE | PM_NOYIELD);
        if (setup)
            setup();
        return message_loop();
    });
}

int Session::run_task(std::function<int()> body) {
    auto result = std::make_shared<int>(0);
    HTASK t = kernel::start_task("harness", HINSTANCE(), [body = std::move(body), result] {
        *result = body();
        return *result;
    });
    if (t)
        kernel::wait_for_task(t);
    run_until_idle();
    return *result;
}

void Session::call_in(HTASK client, std::function<void()> fn) {
    Call call{std::move(fn)};
    {
        kernel::SystemLockGuard lock;
        PostAppMessage(client, m->call_message, 0, reinterpret_cast<LPARAM>(&call));
    }
    run_until_idle();
    kernel::SystemLockGuard lock;
    if (!call.done)
        ADD_FAILURE() << "call_in: the client task did not run the call (is it in message_loop?)";
}

UINT Session::start_program(const std::string& command_line) {
    UINT r = WinExec(command_line.c_str(), SW_SHOWNORMAL);
    run_until_idle();
    return r;
}

bool Session::run_until_idle() {
    return kernel::wait_until_idle(std::chrono::seconds(10));
}

void Session::advance(uint32_t ms) {
    kernel::advance(static_cast<uint64_t>(ms) * 1000);
    run_until_idle();
}

void Session::move(int x, int y) {
    {
        kernel::SystemLockGuard lock;
        user::inject_mouse_move(x, y);
    }
    run_until_idle();
}

void Session::press(int x, int y, Button button) {
    {
        kernel::SystemLockGuard lock;
        user::inject_mouse_move(x, y);
        user::inject_mouse_button(to_user(button), true, x, y);
    }
    run_until_idle();
}

void Session::release(int x, int y, Button button) {
    {
        kernel::SystemLockGuard lock;
        user::inject_mouse_move(x, y);
        user::inject_mouse_button(to_user(button), false, x, y);
    }
    run_until_idle();
}

void Session::click(int x, int y, Button button) {
    uint64_t gap = static_cast<uint64_t>(GetDoubleClickTime() + 1) * 1000;
    uint64_t now = kernel::now_us();
    if (m->clicked && now - m->last_click_us < gap)
        advance(static_cast<uint32_t>((gap - (now - m->last_click_us) + 999) / 1000));
    press(x, y, button);
    release(x, y, button);
    m->clicked = true;
    m->last_click_us = kernel::now_us();
}

void Session::double_click(int x, int y) {
    click(x, y);
    press(x, y);
    release(x, y);
    m->last_click_us = kernel::now_us();
}

void Session::key_down(int vkey) {
    {
        kernel::SystemLockGuard lock;
        user::inject_key(vkey, true);
    }
    run_until_idle();
}

void Session::key_up(int vkey) {
    {
        kernel::SystemLockGuard lock;
        user::inject_key(vkey, false);
    }
    run_until_idle();
}

void Session::key(int vkey) {
    key_down(vkey);
    key_up(vkey);
}

void Session::key_with(int modifier, int vkey) {
    key_down(modifier);
    key(vkey);
    key_up(modifier);
}

void Session::drop(int x, int y, std::vector<std::string> files) {
    {
        kernel::SystemLockGuard lock;
        user::inject_mouse_move(x, y);
        user::inject_drop(x, y, std::move(files));
    }
    run_until_idle();
}

void Session::desktop_focus(bool focused) {
    {
        kernel::SystemLockGuard lock;
        user::inject_desktop_focus(focused);
    }
    run_until_idle();
}

std::vector<WindowInfo> Session::window_tree() const {
    kernel::SystemLockGuard lock;
    std::vector<WindowInfo> out;
    for (const user::Window* w : user::top_level_windows())
        out.push_back(describe(w));
    return out;
}

bool Session::is_window(HWND hwnd) const {
    kernel::SystemLockGuard lock;
    return IsWindow(hwnd) != FALSE;
}

HWND Session::find(const std::string& class_name, const std::string& text) const {
    return find_in(window_tree(), class_name, text);
}

HCURSOR Session::current_cursor() const {
    kernel::SystemLockGuard lock;
    return GetCursor();
}

std::vector<std::string> Session::cursor_picture() const {
    kernel::SystemLockGuard lock;
    std::vector<std::string> rows;
    const user::CursorImage* img = user::cursor_image(GetCursor());
    if (!img)
        return rows;
    for (int y = 0; y < img->height; ++y) {
        std::string row;
        for (int x = 0; x < img->width; ++x) {
            switch (img->pixels[y * img->width + x]) {
            case user::CursorPixel::Black:
                row += '#';
                break;
            case user::CursorPixel::White:
                row += 'o';
                break;
            case user::CursorPixel::Invert:
                row += '~';
                break;
            default:
                row += '.';
                break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

POINT Session::cursor_hot_spot() const {
    kernel::SystemLockGuard lock;
    const user::CursorImage* img = user::cursor_image(GetCursor());
    return img ? POINT{static_cast<int16_t>(img->hot_x), static_cast<int16_t>(img->hot_y)}
               : POINT{-1, -1};
}

bool Session::screenshot(const std::string& path, HWND window) const {
    kernel::SystemLockGuard lock;
    gdi::Surface screen = gdi::screen_surface();
    gdi::DeviceRect r{0, 0, screen.width, screen.height};
    if (window) {
        user::Window* w = user::find_window(window);
        if (!w)
            return false;
        r = w->rect;
    }
    return gdi::write_png(screen, r, path);
}

uint32_t Session::pixel(int x, int y) const {
    kernel::SystemLockGuard lock;
    gdi::Surface s = gdi::screen_surface();
    if (s.empty() || x < 0 || y < 0 || x >= s.width || y >= s.height)
        return 0xFFFFFFFFu;
    return s.row(y)[x] & 0x00FFFFFF;
}

std::string Session::debug_output() const {
    std::lock_guard lock(m->debug_mutex);
    return m->debug;
}

void Session::clear_debug_output() {
    std::lock_guard lock(m->debug_mutex);
    m->debug.clear();
}

std::shared_ptr<mmsystem::virtual_midi::VirtualOutput>
Session::add_virtual_output(const std::string& name) {
    return mmsystem::virtual_midi::add_output(name);
}

std::shared_ptr<mmsystem::virtual_midi::VirtualInput>
Session::add_virtual_input(const std::string& name) {
    return mmsystem::virtual_midi::add_input(name);
}

} // namespace win16::testing
