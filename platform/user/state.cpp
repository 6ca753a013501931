#include "user/state.h"

#include "kernel/process_wide.h"
#include "user/hooks.h"

namespace win16::user {

UserState& state() {
    kb::assert_system_lock();
    return kernel::process_wide<UserState>();
}

Window* find_window(WORD handle) {
    std::unique_ptr<Window>* w = state().windows.find(handle);
    return w ? w->get() : nullptr;
}

Window* find_window(HWND hwnd) {
    return find_window(static_cast<WORD>(hwnd.value));
}

ControlData* control_data(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w ? w->control.get() : nullptr;
}

bool set_control_data(HWND hwnd, std::unique_ptr<ControlData> data) {
    Window* w = find_window(hwnd);
    if (!w)
        return false;
    w->control = std::move(data);
    return true;
}

HWND allocate_window_handle(std::unique_ptr<Window> window) {
    Window* w = window.get();
    const uint16_t h = state().windows.add(std::move(window));
    if (h != 0)
        w->hwnd = HWND(h);
    return HWND(h);
}

void release_window_handle(Window* window) {
    if (find_window(window->hwnd) == window)
        state().windows.remove(window->hwnd.value);
}

WindowRef::WindowRef(const Window* w) {
    if (w)
        m_ref = state().windows.ref(w->hwnd.value);
}

Window* WindowRef::get() const {
    std::unique_ptr<Window>* w = state().windows.find(m_ref);
    return w ? w->get() : nullptr;
}

std::vector<WindowRef> refs_to(const std::vector<Window*>& windows) {
    std::vector<WindowRef> refs;
    refs.reserve(windows.size());
    for (const Window* w : windows)
        refs.emplace_back(w);
    return refs;
}

Window* top_level_of(Window* w) {
    while (w && w->parent && w->parent != state().desktop)
        w = w->parent;
    return w;
}

bool really_visible(const Window* w) {
    for (; w; w = w->parent)
        if (!w->visible())
            return false;
    return true;
}

bool really_enabled(const Window* w) {
    for (; w && w != state().desktop; w = w->parent)
        if (!w->enabled())
            return false;
    return true;
}

std::vector<Window*> top_level_windows() {
    auto* d = state().desktop;
    return d ? d->children : std::vector<Window*>{};
}

void collect_tree(Window* w, std::vector<Window*>& out) {
    out.push_back(w);
    for (Window* c : w->children)
        collect_tree(c, out);
}

bool is_descendant(const Window* ancestor, const Window* w) {
    for (w = w ? w->parent : nullptr; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

LRESULT call_window_proc(Window* w, UINT message, WPARAM wParam, LPARAM lParam, Delivery delivery) {
    HWND hwnd = w->hwnd;
    notify_message_observer(hwnd, message, wParam, lParam, delivery);
    WNDPROC proc = w->proc;
    if (!proc)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return proc(hwnd, message, wParam, lParam);
}

void add_rect(RectList& region, const DeviceRect& r) {
    if (r.empty())
        return;
    RectList pieces{r};
    for (const auto& existing : region) {
        RectList next;
        for (const auto& p : pieces) {
            RectList cut = subtract({p}, existing);
            next.insert(next.end(), cut.begin(), cut.end());
        }
        pieces = std::move(next);
        if (pieces.empty())
            return;
    }
    region.insert(region.end(), pieces.begin(), pieces.end());
    // Update regions of busy windows would otherwise grow without bound; a
    // bounding box repaints a little more but never less.
    if (region.size() > 32) {
        DeviceRect b = bounds(region);
        region.assign(1, b);
    }
}

DeviceRect bounds(const RectList& region) {
    DeviceRect b;
    for (const auto& r : region)
        b = gdi::bounding(b, r);
    return b;
}

DeviceRect to_device(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

RECT to_rect(const DeviceRect& r) {
    return {static_cast<int16_t>(r.left), static_cast<int16_t>(r.top),
            static_cast<int16_t>(r.right), static_cast<int16_t>(r.bottom)};
}

void debug_line(const std::string& line) {
    kb::debug(line + "\n");
}

} // namespace win16::user

namespace win16::user {
namespace {
MessageObserver& observer() {
    struct Observer;
    return kernel::process_wide<MessageObserver, Observer>();
}
} // namespace

void set_message_observer(MessageObserver o) {
    observer() = std::move(o);
}

void notify_message_observer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                             Delivery delivery) {
    if (auto& o = observer())
        o(hwnd, message, wParam, lParam, delivery);
}

} // namespace win16::user
