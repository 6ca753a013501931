#include "user/lifecycle.h"

#include <cstdio>

#include "user/classes.h"
#include "user/controls/standard_classes.h"
#include "user/input.h"
#include "user/paint.h"
#include "user/queue.h"
#include "user/screen.h"
#include "user/state.h"
#include "user/timers.h"
#include "user/windows.h"
#include "win16/user.h"
#include "win16/user_dialogs.h"

namespace win16::user {

namespace {

bool g_ready = false;

LRESULT desktop_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT || message == WM_ERASEBKGND) {
        paint_desktop(visible_region(state().desktop, true));
        return 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void task_ended(kb::Task* task) {
    end_task_windows(task);
    auto& s = state();
    if (s.active_task == task)
        s.active_task = nullptr;
    if (std::shared_ptr<MessageQueue> q = queue_of_task(task))
        kill_queue_timers(*q);
    end_task_queue(task);
}

} // namespace

void ensure_window_manager() {
    if (g_ready)
        return;
    g_ready = true;
    kernel::add_task_exit_hook(task_ended);
    // A signal asks the session to end: the programs hear of it as Windows
    // tells them.
    kernel::set_session_end_hook(request_session_end);
    kernel::set_fatal_exit_hook([](const char* text) {
        if (kb::current())
            MessageBox(HWND(), text, "Application Error",
                       0x0010 | 0x1000); // stop icon, system modal
    });

    int w = 0, h = 0;
    screen_size(w, h);
    WNDCLASS wc{};
    wc.lpfnWndProc = desktop_proc;
    wc.lpszClassName = "#32769";
    wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_BACKGROUND + 1));
    WindowClass* cls = register_system_class(wc);

    auto d = std::make_unique<Window>();
    Window* desk = d.get();
    desk->cls = cls;
    desk->proc = desktop_proc;
    desk->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    desk->rect = desk->client = {0, 0, w, h};
    desk->created = true;
    allocate_window_handle(std::move(d));
    ++cls->windows;
    state().desktop = desk;
    paint_desktop(visible_region(desk, true));
    SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
    // The standard controls exist from the start, as they do in Windows:
    // a program may create a BUTTON before it ever opens a dialog.
    register_standard_classes();
}

void end_session_now(const std::vector<HWND>& tops) {
    for (HWND h : tops)
        if (IsWindow(h))
            SendMessage(h, WM_ENDSESSION, TRUE, 0);
    // The tasks end: each leaves its message loop, also a task with no
    // window yet (still starting).
    for (auto& q : live_queues()) {
        if (!q->alive.load())
            continue;
        q->quit = true;
        kb::wake(q->task);
    }
}

void request_session_end() {
    kernel::start_task("session end", HINSTANCE(), [] {
        std::vector<HWND> tops;
        for (Window* w : top_level_windows())
            tops.push_back(w->hwnd);
        for (HWND h : tops)
            if (IsWindow(h))
                SendMessage(h, WM_QUERYENDSESSION, 0, 0);
        end_session_now(tops);
        return 0;
    });
}

void request_close_main_windows() {
    for (Window* w : top_level_windows())
        if (w->visible() && !w->owner && !w->destroying)
            PostMessage(w->hwnd, WM_CLOSE, 0, 0);
}

} // namespace win16::user
