// The menu bar's part of the menu loop: its titles, moving between them with
// the arrows and the mouse, and dropping their popups.
#include <cctype>

#include "user/menu/menu_bar.h"
#include "user/menu/menu_loop.h"
#include "user/nonclient.h"
#include "user/state.h"
#include "win16/user_menus.h"

namespace win16::user::menu {
namespace {

Menu* bar_model(const Tracker& t) {
    return t.bar ? find_menu(t.bar->menu) : nullptr;
}

} // namespace

void bar_select(Tracker& t, int index, bool mouse) {
    if (t.bar->selected == index) {
        return;
    }
    t.bar->selected = index;
    highlight_bar_item(t.owner, index);
    menu_select(t, t.bar->menu, index, mouse);
}

namespace {

// Drops the selected title's popup; from the keyboard its first item is
// highlighted. A title without a popup drops nothing.
void bar_drop(Tracker& t, bool first) {
    close_levels_above(t, 0);
    Menu* menu = bar_model(t);
    if (menu == nullptr || t.bar->selected < 0) {
        return;
    }
    const MenuItem item = menu->items[static_cast<std::size_t>(t.bar->selected)];
    if (!item.is_popup() || item.is_inactive()) {
        return;
    }
    Window* w = find_window(t.owner);
    if (w == nullptr) {
        return;
    }
    const RECT title = bar_item_rect(w, t.bar->selected);
    t.above = title.bottom - title.top;
    // The popup's top line lies on the line under the bar.
    const POINT at{title.left, title.bottom};
    if (open_level(t, static_cast<uint16_t>(item.id), t.bar->selected, at, nullptr) && first) {
        select_first(t);
    }
}

// The next title left (-1) or right (+1); past either end the loop goes to
// the window's system menu when it has one, else round to the other end.
void bar_step(Tracker& t, int step, bool dropped) {
    Menu* menu = bar_model(t);
    if (menu == nullptr || menu->items.empty()) {
        return;
    }
    const int n = static_cast<int>(menu->items.size());
    int i = t.bar->selected;
    for (int tries = 0; tries < n; ++tries) {
        i += step;
        if (i < 0 || i >= n) {
            Window* w = find_window(t.owner);
            if (w != nullptr && (w->style & WS_SYSMENU) && has_caption(w->style)) {
                t.leave = step < 0 ? Leave::Left : Leave::Right;
                t.done = true;
                return;
            }
            i = (i + n) % n;
        }
        if (!menu->items[static_cast<std::size_t>(i)].is_separator()) {
            break;
        }
    }
    bar_select(t, i, false);
    if (dropped) {
        bar_drop(t, true);
    }
}

} // namespace

// Enter or Down on a title: its popup drops, or its command is chosen.
void bar_activate(Tracker& t) {
    Menu* menu = bar_model(t);
    if (menu == nullptr || t.bar->selected < 0) {
        return;
    }
    const MenuItem item = menu->items[static_cast<std::size_t>(t.bar->selected)];
    if (item.is_popup()) {
        bar_drop(t, true);
    } else if (!item.is_inactive()) {
        choose(t, item);
    }
}

namespace {

// The bar's title under a screen point, -1 off the titles.
int bar_hit(const Tracker& t, POINT p) {
    if (!t.bar || hit(t, p).first >= 0) {
        return -1;
    }
    Window* w = find_window(t.owner);
    return w != nullptr ? bar_item_at(w, p.x, p.y) : -1;
}

} // namespace

void bar_mnemonic(Tracker& t, WPARAM ch) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Menu* menu = bar_model(t);
    for (std::size_t i = 0; menu != nullptr && i < menu->items.size(); ++i) {
        if (!menu->items[i].is_separator() && mnemonic_of(menu->items[i].text) == letter) {
            bar_select(t, static_cast<int>(i), false);
            bar_activate(t);
            return;
        }
    }
    menu_char(t, ch);
}

void bar_key(Tracker& t, MSG& msg) {
    const bool dropped = !t.levels.empty();
    switch (msg.wParam) {
    case VK_LEFT:
        if (t.levels.size() > 1) {
            close_levels_above(t, t.levels.size() - 1);
        } else {
            bar_step(t, -1, dropped);
        }
        return;
    case VK_RIGHT:
        if (dropped && on_open_submenu(t)) {
            open_selected(t, t.levels.size() - 1, true);
        } else {
            bar_step(t, 1, dropped);
        }
        return;
    case VK_UP:
    case VK_DOWN:
        // Up and Down drop a title's popup; only Enter chooses a title that
        // is a command of its own.
        if (dropped) {
            move_selection(t, msg.wParam == VK_UP ? -1 : 1);
        } else {
            bar_drop(t, true);
        }
        return;
    case VK_RETURN:
        if (dropped) {
            activate_selected(t);
        } else {
            bar_activate(t);
        }
        return;
    case VK_ESCAPE:
        // One level back out: a dropped popup closes onto its title.
        if (dropped) {
            close_levels_above(t, t.levels.size() - 1);
        } else {
            t.done = true;
        }
        return;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        return;
    default:
        TranslateMessage(&msg);
        return;
    }
}

bool bar_pointer_moved(Tracker& t, POINT p, bool pressed) {
    const int title = bar_hit(t, p);
    if (title < 0) {
        return false;
    }
    // Over the titles a dropped popup follows the pointer.
    if (title != t.bar->selected) {
        const bool dropped = !t.levels.empty() || pressed;
        bar_select(t, title, true);
        if (dropped) {
            bar_drop(t, false);
        }
    }
    return true;
}

bool bar_button_pressed(Tracker& t, POINT p) {
    const int title = bar_hit(t, p);
    if (title < 0) {
        return false;
    }
    if (title == t.bar->selected && !t.levels.empty()) {
        // A second press on the open title closes the menu.
        t.done = true;
    } else {
        bar_select(t, title, true);
        bar_drop(t, false);
    }
    return true;
}

bool bar_button_released(Tracker& t, POINT p) {
    const int title = bar_hit(t, p);
    if (title < 0) {
        return false;
    }
    const MenuItem item = bar_model(t)->items[static_cast<std::size_t>(title)];
    if (title == t.bar->selected && !item.is_popup() && !item.is_inactive()) {
        choose(t, item);
        t.chosen_at = p;
    }
    return true;
}

Leave track_bar(HWND hwnd, const BarStart& start) {
    Window* w = find_window(hwnd);
    const uint16_t bar = bar_menu(w);
    Tracker tracker;
    tracker.owner = hwnd;
    tracker.bar = Bar{bar, -1};
    if (bar == 0 || !start_tracking(tracker)) {
        return Leave::Failed;
    }
    SetCapture(hwnd);
    if (!start.again) {
        SendMessage(hwnd, WM_INITMENU, bar, 0);
    }
    const Menu* menu = find_menu(bar);
    if (menu != nullptr && IsWindow(hwnd)) {
        if (start.key != 0) {
            bar_mnemonic(tracker, start.key);
        } else if (start.item >= 0) {
            bar_select(tracker, start.item, start.mouse);
            if (start.drop) {
                bar_drop(tracker, !start.mouse);
            }
        } else {
            // Alt or F10 alone: the first title, nothing dropped; back from
            // the system menu: the first or the last title, dropped.
            const int n = static_cast<int>(menu->items.size());
            for (int k = 0; k < n; ++k) {
                const int i = start.last ? n - 1 - k : k;
                if (!menu->items[static_cast<std::size_t>(i)].is_separator()) {
                    bar_select(tracker, i, false);
                    break;
                }
            }
            if (start.drop) {
                bar_drop(tracker, true);
            }
        }
    }
    if (tracker.bar->selected < 0 && !tracker.chosen) {
        // A key that named nothing: no menu to stay in.
        tracker.done = true;
    }
    run_loop(tracker);
    const Leave leave = tracker.leave;
    finish(tracker);
    return leave;
}

} // namespace win16::user::menu
