#include "gdi/screen.h"

#include <atomic>
#include <mutex>

#include "gdi/dc.h"
#include "kernel/process_wide.h"

namespace win16::gdi {
namespace {

// Beyond this many separate rectangles the display gains nothing from
// redrawing them one by one; they collapse into their bounding box.
constexpr size_t max_damage_rects = 16;

struct ScreenState {
    std::mutex mutex; // the damage and listener are touched by the display thread too
    Surface surface;
    RectList damage;
    std::function<void()> listener;
};

ScreenState& screen() {
    return kernel::process_wide<ScreenState>();
}

bool touches(const DeviceRect& a, const DeviceRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void merge_into(RectList& list, DeviceRect r) {
    // Merging everything the new rectangle touches keeps the list disjoint.
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < list.size(); ++i)
            if (touches(list[i], r)) {
                r = bounding(r, list[i]);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                merged = true;
                break;
            }
    }
    list.push_back(r);
    if (list.size() > max_damage_rects) {
        DeviceRect all;
        for (const auto& d : list)
            all = bounding(all, d);
        list.assign(1, all);
    }
}

} // namespace

void set_screen_surface(const Surface& surface) {
    std::lock_guard lock(screen().mutex);
    screen().surface = surface;
    screen().damage.clear();
}

Surface screen_surface() {
    std::lock_guard lock(screen().mutex);
    return screen().surface;
}

RectList take_screen_damage() {
    std::lock_guard lock(screen().mutex);
    RectList out;
    out.swap(screen().damage);
    return out;
}

bool has_screen_damage() {
    std::lock_guard lock(screen().mutex);
    return !screen().damage.empty();
}

void add_screen_damage(const DeviceRect& rect) {
    std::function<void()> notify;
    {
        std::lock_guard lock(screen().mutex);
        auto& s = screen();
        DeviceRect r = intersect(rect, DeviceRect{0, 0, s.surface.width, s.surface.height});
        if (r.empty())
            return;
        bool was_empty = s.damage.empty();
        merge_into(s.damage, r);
        if (was_empty)
            notify = s.listener;
    }
    if (notify)
        notify();
}

void set_damage_listener(std::function<void()> listener) {
    std::lock_guard lock(screen().mutex);
    screen().listener = std::move(listener);
}

namespace {

RectList window_clip_of(const WindowDcGeometry& g) {
    RectList clip;
    for (const auto& r : g.visible)
        if (!r.empty())
            clip.push_back(r);
    if (g.update)
        clip = intersect(clip, *g.update);
    return clip;
}

std::shared_ptr<Dc> find_window_dc(HDC handle) {
    auto dc = find_dc(handle);
    return dc && dc->type == Dc::Type::Window ? dc : nullptr;
}

} // namespace

HDC create_window_dc(const WindowDcGeometry& geometry) {
    auto dc = make_dc(Dc::Type::Window);
    if (!dc)
        return HDC{};
    dc->window = geometry.window;
    dc->origin_x = geometry.origin_x;
    dc->origin_y = geometry.origin_y;
    dc->window_clip = window_clip_of(geometry);
    return HDC{dc->handle};
}

bool release_window_dc(HDC handle) {
    auto dc = find_window_dc(handle);
    if (!dc)
        return false;
    dc->saved.clear();
    return remove_object(dc->handle);
}

HWND window_of_dc(HDC handle) {
    auto dc = find_window_dc(handle);
    return dc ? dc->window : HWND{};
}

} // namespace win16::gdi
