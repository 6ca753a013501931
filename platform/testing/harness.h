// The test harness: a headless session on the virtual clock.
//
// A test makes one Session (a session is the platform state of the
// process, so one per test process), starts programs or client tasks in
// it, feeds input at screen coordinates and looks at what came of it: the
// window tree, the cursor, screenshots, the debug output, and the messages
// windows received (recorder.h).
//
// Everything a Session does runs on the test's own thread, which is not a
// task: calls that must run in a task (SendMessage, CreateWindow, ...) go
// through run_task() or call_in(). Input and time only move when the test
// moves them; each call waits until every task is idle again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "win16/user.h"

namespace win16::mmsystem::virtual_midi {
class VirtualOutput;
class VirtualInput;
} // namespace win16::mmsystem::virtual_midi

namespace win16::testing {

struct WindowInfo {
    HWND hwnd;
    std::string class_name;
    std::string text;
    DWORD style = 0;
    bool visible = false; // the window and its ancestors
    bool enabled = false;
    RECT rect{}; // screen pixels
    std::vector<WindowInfo> children;
};

enum class Button { Left, Right, Middle };

struct SessionOptions {
    int width = 800;
    int height = 600;
    // MIDI: only the harness's virtual devices, none of the machine's.
    bool virtual_midi_only = true;
};

class Session {
public:
    explicit Session(SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A client task running body; it ends when body returns.
    HTASK start_task(const std::string& name, std::function<int()> body);
    // A client task that runs body and then its message loop (with
    // call_in() served) until WM_QUIT.
    HTASK start_client(const std::string& name, std::function<void()> setup = {});
    // Runs body in a new task and waits for it to end; its result.
    int run_task(std::function<int()> body);
    // Runs fn inside a client task from start_client() and waits until it
    // and everything it set off are done.
    void call_in(HTASK client, std::function<void()> fn);
    // WinExec of a program image; its result.
    UINT start_program(const std::string& command_line);

    // Until every task waits with nothing to do; false if that did not
    // happen within a few seconds (a task that never yields).
    bool run_until_idle();
    // Moves the virtual clock, firing timers and devices in time order.
    void advance(uint32_t ms);

    // Input at screen pixels. A click waits out the double-click time after
    // the previous one, so two clicks never pair up by accident.
    void move(int x, int y);
    void press(int x, int y, Button button = Button::Left);
    void release(int x, int y, Button button = Button::Left);
    void click(int x, int y, Button button = Button::Left);
    void double_click(int x, int y);
    void key_down(int vkey);
    void key_up(int vkey);
    void key(int vkey);                    // down and up
    void key_with(int modifier, int vkey); // e.g. VK_MENU + VK_F4
    void drop(int x, int y, std::vector<std::string> files);
    // The screen window gaining or losing the desktop's focus.
    void desktop_focus(bool focused);

    std::vector<WindowInfo> window_tree() const; // top-level windows, topmost first
    // IsWindow from the test's thread, which reads window state under the
    // system lock as any thread that is no task must.
    bool is_window(HWND hwnd) const;
    // The first window in the tree (any depth) of that class and/or text.
    HWND find(const std::string& class_name, const std::string& text = {}) const;
    HCURSOR current_cursor() const;
    // The cursor as the screen shows it: 32 x 32 rows of '.' transparent,
    // '#' black, 'o' white, '~' inverted; empty when hidden.
    std::vector<std::string> cursor_picture() const;
    POINT cursor_hot_spot() const;

    // The screen (or one window with its children) as PNG; false on failure.
    bool screenshot(const std::string& path, HWND window = HWND()) const;
    uint32_t pixel(int x, int y) const; // 0x00RRGGBB

    std::string debug_output() const;
    void clear_debug_output();

    std::shared_ptr<mmsystem::virtual_midi::VirtualOutput>
    add_virtual_output(const std::string& name);
    std::shared_ptr<mmsystem::virtual_midi::VirtualInput>
    add_virtual_input(const std::string& name);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The message loop of a client task: GetMessage, TranslateMessage,
// DispatchMessage until WM_QUIT; returns its wParam.
int message_loop();

} // namespace win16::testing
