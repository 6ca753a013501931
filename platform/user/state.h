// The window manager's state: classes, windows and the tree they form.
//
// Everything here is guarded by the system lock: only a task (or a thread
// holding a SystemLockGuard) reads or changes it. The one exception is the
// window-to-queue map of queue.h, which PostMessage reads at interrupt time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "kernel/handle_table.h"
#include "user/control_data.h"
#include "user/hooks.h"
#include "user/kernel_bridge.h"
#include "win16/user.h"

namespace win16::user {

using gdi::DeviceRect;
using gdi::RectList;
using gdi::subtract;

struct MessageQueue;

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int class_extra = 0;
    int window_extra = 0;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    std::string menu_name;
    WORD menu_id = 0; // when the menu name is an integer resource
    std::vector<uint8_t> extra;
    int windows = 0;     // live windows of the class: it cannot be unregistered before they go
    bool system = false; // the platform's own classes (desktop, controls), global to all
};

struct Window {
    HWND hwnd;
    WindowClass* cls = nullptr;
    kb::Task* task = nullptr;
    std::shared_ptr<MessageQueue> queue;
    Window* parent = nullptr;      // the desktop for top-level windows; null only for the desktop
    Window* owner = nullptr;       // top-level windows only; null once the owner is gone
    std::vector<Window*> children; // z-order, topmost first
    DWORD style = 0;
    DWORD ex_style = 0;
    WORD id = 0; // control id of a child; the menu handle of a top-level window
    HINSTANCE instance;
    WNDPROC proc = nullptr;
    std::string text;
    std::vector<uint8_t> extra;
    std::unique_ptr<ControlData> control; // the state of its control class

    // Geometry in screen pixels; the client rectangle lies inside the window's.
    DeviceRect rect;
    DeviceRect client;
    DeviceRect restore_rect; // the normal position while maximised
    bool maximized = false;

    // Painting: the update region in client coordinates of this window.
    RectList update;
    bool erase_pending = false;
    bool frame_pending = false; // WM_NCPAINT before the next WM_PAINT
    bool internal_paint = false;
    bool in_paint = false;

    bool created = false;        // WM_NCCREATE answered
    bool destroying = false;     // WM_DESTROY sent, handle still valid until WM_NCDESTROY
    bool active_caption = false; // drawn as active by WM_NCACTIVATE

    bool is_child() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
};

// Window handles run from 1 to 0xFEFF (0xFFFF is HWND_BROADCAST); 4096
// windows at once leave each slot fifteen generations, so a handle kept
// after its window is gone names nothing for a long while.
using WindowTable = kernel::HandleTable<std::unique_ptr<Window>, kernel::NoLock>;
inline constexpr uint16_t kLastWindowHandle = 0xFEFF;
inline constexpr uint16_t kWindowSlots = 4096;

// A window held across a call that may destroy it (a send into a window
// procedure, a nested loop): get() is null once the window is gone, even if
// a new window has taken its slot since. Like find_window, it still finds a
// window that is being destroyed until its WM_NCDESTROY is done.
class WindowRef {
public:
    WindowRef() = default;
    explicit WindowRef(const Window* w);

    Window* get() const;
    bool alive() const { return get() != nullptr; }
    // The handle the window had, alive or not.
    HWND hwnd() const { return HWND(m_ref.handle); }

private:
    WindowTable::Ref m_ref;
};

// The whole window manager.
struct UserState {
    std::vector<std::unique_ptr<WindowClass>> classes;
    WindowTable windows{1, kLastWindowHandle, kWindowSlots};
    Window* desktop = nullptr;

    // Held by reference, so that none of them names a window once it is
    // gone, whatever destroyed it.
    WindowRef active;
    WindowRef focus;
    WindowRef capture;
    kb::Task* active_task = nullptr; // whose windows had WM_ACTIVATEAPP(TRUE)
    bool desktop_focus = true;       // the screen window has the desktop's focus
    WindowRef inactive_active;       // the active window while the screen lost focus
};

UserState& state();

// Handles to windows; null for 0, a stale or a foreign handle. A window that
// is being destroyed stays findable until its WM_NCDESTROY is done.
Window* find_window(HWND hwnd);
Window* find_window(WORD handle);
HWND allocate_window_handle(std::unique_ptr<Window> window);
void release_window_handle(Window* window);

// References to each of the windows, for a walk whose sends may destroy any.
std::vector<WindowRef> refs_to(const std::vector<Window*>& windows);

// The window's top-level ancestor (itself for a top-level window).
Window* top_level_of(Window* w);
// True when the window and all its ancestors are visible.
bool really_visible(const Window* w);
// True when the window and all its ancestors are enabled.
bool really_enabled(const Window* w);
// Every top-level window, topmost first.
std::vector<Window*> top_level_windows();
// The window and all its descendants, parents before children.
void collect_tree(Window* w, std::vector<Window*>& out);
bool is_descendant(const Window* ancestor, const Window* w);

// Calls the window procedure, as SendMessage does within a task (the
// message observer of the harness sees it first, with how it came).
LRESULT call_window_proc(Window* w, UINT message, WPARAM wParam, LPARAM lParam, Delivery delivery);

// Region arithmetic over disjoint rectangle lists.
void add_rect(RectList& region, const DeviceRect& r);
DeviceRect bounds(const RectList& region);
DeviceRect to_device(const RECT& r);
RECT to_rect(const DeviceRect& r);

// The window manager's debug lines go to the session's debug output.
void debug_line(const std::string& line);

} // namespace win16::user
