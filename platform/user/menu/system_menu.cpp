#include "user/menu/system_menu.h"

#include <unordered_map>

#include "kernel/process_wide.h"
#include "user/menu/menu_bar.h"
#include "user/menu/menu_model.h"
#include "user/menu/track_popup.h"
#include "user/nonclient.h"

namespace win16::user::menu {
namespace {

struct Copy {
    uint16_t menu = 0;
    WindowRef window; // a recycled handle must not inherit the menu
};

std::unordered_map<uint16_t, Copy>& copies() {
    return kernel::process_wide<std::unordered_map<uint16_t, Copy>>();
}

struct StandardItem {
    UINT flags;
    UINT id;
    const char* text;
    bool in_dialogs; // modal dialogs can only be moved and closed
};

constexpr StandardItem kStandard[] = {
    {MF_STRING, SC_RESTORE, "&Restore", false},    {MF_STRING, SC_MOVE, "&Move", true},
    {MF_STRING, SC_SIZE, "&Size", false},          {MF_STRING, SC_MINIMIZE, "Mi&nimize", false},
    {MF_STRING, SC_MAXIMIZE, "Ma&ximize", false},  {MF_SEPARATOR, 0, nullptr, true},
    {MF_STRING, SC_CLOSE, "&Close\tAlt+F4", true},
};

uint16_t make_standard(const Window* w) {
    const uint16_t handle = create_menu(true);
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return 0;
    }
    const bool dialog = has_modal_frame(w->style, w->ex_style);
    for (const StandardItem& s : kStandard) {
        MenuItem item;
        if ((dialog && !s.in_dialogs) || !make_item(s.flags, s.id, s.text, item)) {
            continue;
        }
        menu->items.push_back(std::move(item));
    }
    return handle;
}

void set_enabled(uint16_t menu, UINT id, bool enabled) {
    if (auto ref = find_item(menu, id, MF_BYCOMMAND)) {
        MenuItem* item = item_at(*ref);
        item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enabled ? 0 : MF_GRAYED);
    }
}

// Greys the standard commands the window cannot carry out in its state.
// Close is left as the program set it, so a program can grey it for good.
void update_for_state(const Window* w, uint16_t menu) {
    const bool zoomed = w->maximized;
    const bool iconic = IsIconic(w->hwnd) != FALSE;
    set_enabled(menu, SC_RESTORE, zoomed || iconic);
    set_enabled(menu, SC_MOVE, !zoomed);
    set_enabled(menu, SC_SIZE, (w->style & WS_THICKFRAME) && !zoomed && !iconic);
    // The screen has no icon area to minimise to, so Minimize is never
    // offered; Maximize and Restore work.
    set_enabled(menu, SC_MINIMIZE, false);
    set_enabled(menu, SC_MAXIMIZE, (w->style & WS_MAXIMIZEBOX) && !zoomed);
}

} // namespace

uint16_t system_menu(Window* w) {
    if (w == nullptr || !(w->style & WS_SYSMENU)) {
        return 0;
    }
    auto& map = copies();
    auto it = map.find(w->hwnd.value);
    if (it != map.end()) {
        if (it->second.window.get() == w && find_menu(it->second.menu) != nullptr) {
            return it->second.menu;
        }
        // Left by a window that is gone, or destroyed by the program.
        destroy_menu(it->second.menu);
        map.erase(it);
    }
    const uint16_t handle = make_standard(w);
    if (handle != 0) {
        update_for_state(w, handle);
        map[w->hwnd.value] = Copy{handle, WindowRef(w)};
    }
    return handle;
}

void drop_system_menu(HWND hwnd) {
    auto& map = copies();
    auto it = map.find(hwnd.value);
    if (it == map.end()) {
        return;
    }
    destroy_menu(it->second.menu);
    map.erase(it);
}

Leave open_system_menu(Window* w, bool keyboard, DWORD time, bool beside_bar, bool initialised) {
    const uint16_t menu = system_menu(w);
    if (menu == 0) {
        return Leave::Failed;
    }
    update_for_state(w, menu);
    const DeviceRect box = system_menu_box(w);
    TrackOptions options;
    options.system = true;
    options.select_first = keyboard;
    options.beside_bar = beside_bar;
    options.initialised = initialised;
    if (!keyboard) {
        options.box = to_rect(box);
        options.opened_at = time;
    }
    // Under the box, below the line that ends the caption.
    const POINT at{static_cast<int16_t>(box.left), static_cast<int16_t>(box.bottom + 1)};
    HWND hwnd = w->hwnd;
    show_system_box_pressed(hwnd, true);
    const Leave leave = track_menu(menu, at, hwnd, options);
    show_system_box_pressed(hwnd, false);
    return leave;
}

void run_menus(Window* w, const BarStart& first, bool system_first) {
    const WindowRef self(w);
    BarStart start = first;
    bool in_system = system_first;
    bool initialised = false;
    // Each turn is a person's key press; the bound only stops a loop that
    // could not open anything from spinning.
    for (int turn = 0; turn < 1000; ++turn) {
        Window* now = self.get();
        if (now == nullptr) {
            return;
        }
        const bool has_bar = bar_menu(now) != 0;
        Leave leave = Leave::None;
        if (in_system) {
            leave = open_system_menu(now, true, 0, has_bar, initialised);
            start = BarStart{};
            start.drop = true;
            start.last = leave == Leave::Left;
        } else {
            start.again = initialised;
            leave = track_bar(self.hwnd(), start);
        }
        if (leave != Leave::Left && leave != Leave::Right) {
            return;
        }
        in_system = !in_system;
        initialised = true;
    }
}

} // namespace win16::user::menu

using namespace win16::user;

extern "C" HMENU GetSystemMenu(HWND hwnd, BOOL bRevert) {
    if (bRevert) {
        menu::drop_system_menu(hwnd);
        return HMENU();
    }
    return HMENU(menu::system_menu(find_window(hwnd)));
}
