// TrackPopupMenu: popup windows and the menu's own message loop (the menu
// bar's part of it is in menu_bar_loop.cpp).
//
// The loop holds the mouse capture on the first popup and reads the task's
// queue itself: mouse and keyboard input drive the menu, everything else
// (timers, posted messages, painting) is dispatched as usual, so a
// program's windows keep working while a menu is open.
#include "user/menu/track_popup.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "gdi/scoped.h"
#include "gdi/screen.h"
#include "user/menu/menu_bar.h"
#include "user/menu/menu_loop.h"
#include "user/menu/popup_layout.h"
#include "user/nonclient.h"
#include "user/paint.h"
#include "user/state.h"
#include "user/system.h"
#include "win16/message_params.h"
#include "win16/user_menus.h"

namespace win16::user::menu {
namespace {

constexpr char kPopupClass[] = "#32768";

Tracker* g_tracker = nullptr;
bool g_class_registered = false;

Level* level_of(HWND hwnd) {
    if (g_tracker == nullptr) {
        return nullptr;
    }
    for (Level& level : g_tracker->levels) {
        if (level.window == hwnd) {
            return &level;
        }
    }
    return nullptr;
}

LRESULT CALLBACK popup_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Level* level = level_of(hwnd);
        Menu* menu = level != nullptr ? find_menu(level->menu) : nullptr;
        if (menu != nullptr) {
            const gdi::ScopedSelect font(dc, GetStockObject(SYSTEM_FONT));
            draw_popup(dc, *menu, level->layout, level->selected);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void register_popup_class() {
    if (g_class_registered) {
        return;
    }
    g_class_registered = true;
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = kPopupClass;
    RegisterClass(&wc);
}

} // namespace

// WM_MENUSELECT for the item at `index` of a menu: a popup item names its
// submenu, and the flags say whether the mouse made the choice.
void menu_select(Tracker& t, uint16_t handle, int index, bool mouse) {
    Menu* menu = find_menu(handle);
    if (menu == nullptr || index < 0 || static_cast<std::size_t>(index) >= menu->items.size()) {
        return;
    }
    const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
    const UINT flags =
        item.flags | (mouse ? MF_MOUSESELECT : 0) | (t.options.system ? MF_SYSMENU : 0);
    SendMessage(t.owner, WM_MENUSELECT, static_cast<WPARAM>(item.id),
                menuselect_lparam(static_cast<WORD>(flags), HMENU(handle)));
}

namespace {

// The strips right of and below a popup that its drop shadow darkens, in
// screen pixels: offset by the shadow's width, so that the corners next to
// the popup show what lies beneath.
RectList shadow_strips(const RECT& popup) {
    const int s = kPopupShadow;
    return RectList{
        DeviceRect{popup.right, popup.top + s, popup.right + s, popup.bottom + s},
        DeviceRect{popup.left + s, popup.bottom, popup.right, popup.bottom + s},
    };
}

// The shadow is drawn on the screen over whatever lies beneath, as it does
// not belong to any window; closing the popup repaints what it covered.
void draw_shadow(const RECT& popup) {
    gdi::WindowDcGeometry g;
    g.window = state().desktop->hwnd;
    g.visible = shadow_strips(popup);
    const gdi::WindowDc dc(gdi::create_window_dc(g));
    if (!dc.get()) {
        return;
    }
    for (const DeviceRect& r : g.visible) {
        const RECT rc = to_rect(r);
        FillRect(dc.get(), &rc, sys_brush(COLOR_BTNSHADOW));
    }
}

} // namespace

// Opens `menu` as a new level at a screen point (its top-left corner), or
// beside `beside` when it is a submenu.
bool open_level(Tracker& t, uint16_t menu_handle, int index_in_parent, POINT at,
                const RECT* beside) {
    // The high word says whether this popup is the window's system menu
    // itself (not one of its submenus).
    const BOOL system = t.options.system && t.levels.empty() ? TRUE : FALSE;
    SendMessage(t.owner, WM_INITMENUPOPUP, initmenupopup_wparam(HMENU(menu_handle)),
                initmenupopup_lparam(static_cast<WORD>(index_in_parent), system != FALSE));
    Menu* menu = find_menu(menu_handle);
    if (menu == nullptr) {
        return false;
    }
    Level level;
    level.menu = menu_handle;
    {
        const gdi::WindowDc screen(GetDC(HWND()));
        const gdi::ScopedSelect font(screen.get(), GetStockObject(SYSTEM_FONT));
        level.layout = layout_popup(screen.get(), *menu);
    }
    const int w = level.layout.width;
    const int h = level.layout.height;
    const int screen_w = GetSystemMetrics(SM_CXSCREEN);
    const int screen_h = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x;
    int y = at.y;
    if (beside != nullptr) {
        // Right of the parent, its border under the submenu's; where that
        // does not fit, left of the parent, never over it.
        x = beside->right - 3;
        if (x + w + kPopupShadow > screen_w && beside->left - w >= 0) {
            x = beside->left - w;
        }
    } else if (t.flags & TPM_RIGHTALIGN) {
        x -= w;
    } else if (t.flags & TPM_CENTERALIGN) {
        x -= w / 2;
    }
    // The shadow stays on the screen too.
    if (x + w + kPopupShadow > screen_w) {
        x = screen_w - w - kPopupShadow;
    }
    if (y + h + kPopupShadow > screen_h) {
        y = beside != nullptr ? screen_h - h - kPopupShadow : std::max(0, y - h - t.above);
    }
    x = std::max(0, x);
    y = std::max(0, y);
    level.screen = RECT{static_cast<int16_t>(x), static_cast<int16_t>(y),
                        static_cast<int16_t>(x + w), static_cast<int16_t>(y + h)};
    level.window = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP, x, y, w, h, t.owner,
                                  HMENU(), HINSTANCE(), nullptr);
    if (!level.window) {
        return false;
    }
    t.levels.push_back(level);
    ShowWindow(level.window, SW_SHOWNA);
    UpdateWindow(level.window);
    draw_shadow(level.screen);
    return true;
}

void close_levels_above(Tracker& t, std::size_t keep) {
    while (t.levels.size() > keep) {
        const RECT popup = t.levels.back().screen;
        DestroyWindow(t.levels.back().window);
        t.levels.pop_back();
        for (const DeviceRect& r : shadow_strips(popup)) {
            invalidate_screen_area(r);
        }
    }
}

void select_item(Tracker& t, std::size_t depth, int index, bool mouse) {
    Level& level = t.levels[depth];
    if (level.selected != index) {
        level.selected = index;
        InvalidateRect(level.window, nullptr, FALSE);
        menu_select(t, level.menu, index, mouse);
    }
}

void select_first(Tracker& t) {
    Menu* sub = find_menu(t.levels.back().menu);
    for (std::size_t i = 0; sub != nullptr && i < sub->items.size(); ++i) {
        if (!sub->items[i].is_separator()) {
            select_item(t, t.levels.size() - 1, static_cast<int>(i), false);
            break;
        }
    }
}

// Opens the selected item's submenu as the next level.
bool open_selected(Tracker& t, std::size_t depth, bool first) {
    Level& level = t.levels[depth];
    Menu* menu = find_menu(level.menu);
    if (menu == nullptr || level.selected < 0) {
        return false;
    }
    const MenuItem item = menu->items[static_cast<std::size_t>(level.selected)];
    if (!item.is_popup() || item.is_inactive()) {
        return false;
    }
    if (t.levels.size() > depth + 1 && t.levels[depth + 1].menu == item.id) {
        return true;
    }
    close_levels_above(t, depth + 1);
    RECT row = level.layout.items[static_cast<std::size_t>(level.selected)];
    OffsetRect(&row, level.screen.left, level.screen.top);
    RECT beside{level.screen.left, row.top, level.screen.right, row.bottom};
    POINT at{beside.right, static_cast<int16_t>(row.top - kPopupBorder)};
    if (!open_level(t, static_cast<uint16_t>(item.id), level.selected, at, &beside)) {
        return false;
    }
    if (first) {
        select_first(t);
    }
    return true;
}

void choose(Tracker& t, const MenuItem& item) {
    t.done = true;
    t.chosen = true;
    t.command = item.id;
}

// The level and item under a screen point; item -1 over a border or a
// separator; level -1 outside every popup.
std::pair<int, int> hit(const Tracker& t, POINT p) {
    for (int d = static_cast<int>(t.levels.size()) - 1; d >= 0; --d) {
        const Level& level = t.levels[static_cast<std::size_t>(d)];
        if (!PtInRect(&level.screen, p)) {
            continue;
        }
        const POINT local{static_cast<int16_t>(p.x - level.screen.left),
                          static_cast<int16_t>(p.y - level.screen.top)};
        const Menu* menu = find_menu(level.menu);
        for (std::size_t i = 0; menu != nullptr && i < level.layout.items.size(); ++i) {
            if (PtInRect(&level.layout.items[i], local)) {
                return {d, menu->items[i].is_separator() ? -1 : static_cast<int>(i)};
            }
        }
        return {d, -1};
    }
    return {-1, -1};
}

namespace {

void mouse_move(Tracker& t, POINT p) {
    const auto [depth, index] = hit(t, p);
    if (depth < 0 || index < 0) {
        return;
    }
    const auto d = static_cast<std::size_t>(depth);
    select_item(t, d, index, true);
    const MenuItem item = find_menu(t.levels[d].menu)->items[static_cast<std::size_t>(index)];
    if (item.is_popup() && !item.is_inactive()) {
        // Submenus open on hover.
        open_selected(t, d, false);
    } else {
        close_levels_above(t, d + 1);
    }
}

void button_up(Tracker& t, POINT p) {
    const auto [depth, index] = hit(t, p);
    if (depth < 0 || index < 0) {
        return;
    }
    const MenuItem item = find_menu(t.levels[static_cast<std::size_t>(depth)].menu)
                              ->items[static_cast<std::size_t>(index)];
    if (!item.is_popup() && !item.is_inactive()) {
        choose(t, item);
        t.chosen_at = p;
    }
}

// A press on the system menu box while its menu is open: the second press
// of a double click closes the window (when Close is enabled), a later one
// just closes the menu.
void box_pressed(Tracker& t, DWORD time) {
    t.done = true;
    if (time - t.options.opened_at > GetDoubleClickTime()) {
        return;
    }
    const auto ref = find_item(t.levels.front().menu, SC_CLOSE, MF_BYCOMMAND);
    if (ref && !item_at(*ref)->is_inactive()) {
        t.chosen = true;
        t.command = SC_CLOSE;
    }
}

} // namespace

void move_selection(Tracker& t, int step) {
    Level& level = t.levels.back();
    Menu* menu = find_menu(level.menu);
    if (menu == nullptr || menu->items.empty()) {
        return;
    }
    const int n = static_cast<int>(menu->items.size());
    int i = level.selected;
    for (int tries = 0; tries < n; ++tries) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : ((i + step) % n + n) % n;
        if (!menu->items[static_cast<std::size_t>(i)].is_separator()) {
            select_item(t, t.levels.size() - 1, i, false);
            return;
        }
    }
}

void activate_selected(Tracker& t) {
    const std::size_t depth = t.levels.size() - 1;
    Level& level = t.levels[depth];
    Menu* menu = find_menu(level.menu);
    if (menu == nullptr || level.selected < 0) {
        return;
    }
    const MenuItem item = menu->items[static_cast<std::size_t>(level.selected)];
    if (item.is_popup()) {
        open_selected(t, depth, true);
    } else if (!item.is_inactive()) {
        choose(t, item);
    } else {
        // Enter on a greyed item closes the menu without a command.
        t.done = true;
    }
}

// ---- keys ------------------------------------------------------------------

// The letter matched no mnemonic: the owner may name an item, close the
// menu, or leave the key unused (a beep).
void menu_char(Tracker& t, WPARAM ch) {
    const bool in_bar = t.bar && t.levels.empty();
    const uint16_t handle = in_bar ? t.bar->menu : t.levels.back().menu;
    const WORD kind =
        in_bar ? 0 : static_cast<WORD>(MF_POPUP | (t.options.system ? MF_SYSMENU : 0));
    const MenuChar answer = crack_menuchar_result(
        SendMessage(t.owner, WM_MENUCHAR, ch, menuchar_lparam(kind, HMENU(handle))));
    Menu* menu = find_menu(handle);
    if (answer.action == MENUCHAR_CLOSE) {
        t.done = true;
    } else if (answer.action == MENUCHAR_EXECUTE && menu != nullptr &&
               answer.item < menu->items.size()) {
        if (in_bar) {
            bar_select(t, answer.item, false);
            bar_activate(t);
        } else {
            select_item(t, t.levels.size() - 1, answer.item, false);
            activate_selected(t);
        }
    } else {
        MessageBeep(0);
    }
}

namespace {

void mnemonic(Tracker& t, WPARAM ch) {
    if (t.bar && t.levels.empty()) {
        bar_mnemonic(t, ch);
        return;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::size_t depth = t.levels.size() - 1;
    Menu* menu = find_menu(t.levels[depth].menu);
    for (std::size_t i = 0; menu != nullptr && i < menu->items.size(); ++i) {
        if (!menu->items[i].is_separator() && mnemonic_of(menu->items[i].text) == letter) {
            select_item(t, depth, static_cast<int>(i), false);
            if (!menu->items[i].is_inactive()) {
                activate_selected(t);
            }
            return;
        }
    }
    menu_char(t, ch);
}

} // namespace

// The highlighted item of the innermost popup opens a submenu.
bool on_open_submenu(const Tracker& t) {
    const Level& level = t.levels.back();
    const Menu* menu = find_menu(level.menu);
    if (menu == nullptr || level.selected < 0) {
        return false;
    }
    const MenuItem& item = menu->items[static_cast<std::size_t>(level.selected)];
    return item.is_popup() && !item.is_inactive();
}

namespace {

void key_down(Tracker& t, MSG& msg) {
    if (t.bar) {
        bar_key(t, msg);
        return;
    }
    switch (msg.wParam) {
    case VK_UP:
        move_selection(t, -1);
        break;
    case VK_DOWN:
        move_selection(t, 1);
        break;
    case VK_RIGHT:
        if (t.options.beside_bar && t.levels.size() == 1 && !on_open_submenu(t)) {
            t.leave = Leave::Right;
            t.done = true;
        } else {
            open_selected(t, t.levels.size() - 1, true);
        }
        break;
    case VK_LEFT:
        if (t.levels.size() > 1) {
            close_levels_above(t, t.levels.size() - 1);
        } else if (t.options.beside_bar) {
            t.leave = Leave::Left;
            t.done = true;
        }
        break;
    case VK_RETURN:
        activate_selected(t);
        break;
    case VK_ESCAPE:
        if (t.levels.size() > 1) {
            close_levels_above(t, t.levels.size() - 1);
        } else {
            t.done = true;
        }
        break;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        break;
    default:
        // Letters become characters for the mnemonics.
        TranslateMessage(&msg);
        break;
    }
}

// ---- the mouse -------------------------------------------------------------

POINT screen_point(const MSG& msg) {
    POINT p = crack_point(msg.lParam);
    if (msg.hwnd) {
        ClientToScreen(msg.hwnd, &p);
    }
    return p;
}

void pointer_moved(Tracker& t, POINT p, bool pressed) {
    if (!bar_pointer_moved(t, p, pressed)) {
        mouse_move(t, p);
    }
}

void button_pressed(Tracker& t, POINT p, DWORD time) {
    if (bar_button_pressed(t, p)) {
        return;
    }
    if (t.options.box && PtInRect(&*t.options.box, p) && hit(t, p).first < 0) {
        box_pressed(t, time);
    } else if (hit(t, p).first < 0) {
        // A press outside the menu cancels it and is spent.
        t.done = true;
    } else {
        mouse_move(t, p);
    }
}

void button_released(Tracker& t, POINT p) {
    if (!bar_button_released(t, p)) {
        button_up(t, p);
    }
}

} // namespace

// The loop itself, until a choice or a cancel.
void run_loop(Tracker& tracker) {
    const HWND hwnd = tracker.owner;
    while (!tracker.done) {
        MSG msg{};
        if (!GetMessage(&msg, HWND(), 0, 0)) {
            PostQuitMessage(msg.wParam);
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE: {
            const POINT p =
                msg.message == WM_NCMOUSEMOVE ? crack_point(msg.lParam) : screen_point(msg);
            pointer_moved(tracker, p, (msg.wParam & MK_LBUTTON) != 0);
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN: {
            const POINT p = msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCRBUTTONDBLCLK
                                ? crack_point(msg.lParam)
                                : screen_point(msg);
            button_pressed(tracker, p, static_cast<DWORD>(msg.time));
            break;
        }
        case WM_LBUTTONUP:
            button_released(tracker, screen_point(msg));
            break;
        case WM_RBUTTONUP:
            if (tracker.flags & TPM_RIGHTBUTTON) {
                button_released(tracker, screen_point(msg));
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            key_down(tracker, msg);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            mnemonic(tracker, msg.wParam);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            break;
        default:
            DispatchMessage(&msg);
            break;
        }
        if (!IsWindow(hwnd)) {
            tracker.done = true;
            tracker.chosen = false;
        }
    }
}

// Closes every popup and tells the owner the menu closed, then hands it the
// choice: WM_SYSCOMMAND from the system menu, WM_COMMAND from any other.
void finish(Tracker& tracker) {
    const HWND hwnd = tracker.owner;
    ReleaseCapture();
    close_levels_above(tracker, 0);
    if (tracker.bar) {
        highlight_bar_item(hwnd, -1);
    }
    stop_tracking();
    if (!IsWindow(hwnd)) {
        return;
    }
    if (tracker.leave != Leave::None) {
        return; // the loop goes on in the bar or the system menu
    }
    SendMessage(hwnd, WM_MENUSELECT, 0, menuselect_lparam(MENUSELECT_CLOSED, HMENU()));
    if (tracker.chosen && tracker.options.system) {
        // The mouse's choice carries the pointer, the keyboard's none.
        const LPARAM where =
            tracker.chosen_at ? point_lparam(tracker.chosen_at->x, tracker.chosen_at->y) : 0;
        PostMessage(hwnd, WM_SYSCOMMAND, static_cast<WPARAM>(tracker.command), where);
    } else if (tracker.chosen) {
        PostMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(tracker.command), 0);
    }
}

bool start_tracking(Tracker& tracker) {
    if (g_tracker != nullptr || !IsWindow(tracker.owner)) {
        return false;
    }
    register_popup_class();
    g_tracker = &tracker;
    return true;
}

void stop_tracking() {
    g_tracker = nullptr;
}

Leave track_menu(uint16_t menu_handle, POINT at, HWND hwnd, const TrackOptions& options) {
    Tracker tracker;
    tracker.owner = hwnd;
    tracker.flags = options.flags;
    tracker.options = options;
    if (find_menu(menu_handle) == nullptr || !start_tracking(tracker)) {
        return Leave::Failed;
    }

    if (!options.initialised) {
        SendMessage(hwnd, WM_INITMENU, menu_handle, 0);
    }
    if (!open_level(tracker, menu_handle, 0, at, nullptr)) {
        stop_tracking();
        return Leave::Failed;
    }
    SetCapture(tracker.levels.front().window);
    if (options.select_first) {
        move_selection(tracker, 1);
    }
    run_loop(tracker);
    const Leave leave = tracker.leave;
    finish(tracker);
    return leave;
}

} // namespace win16::user::menu

using namespace win16::user::menu;

extern "C" {

BOOL TrackPopupMenu(HMENU hMenu, UINT fuFlags, int x, int y, int nReserved, HWND hwnd,
                    const RECT* lprc) {
    (void)nReserved;
    (void)lprc;
    TrackOptions options;
    options.flags = fuFlags;
    const POINT at{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    return track_menu(static_cast<uint16_t>(hMenu), at, hwnd, options) != Leave::Failed ? TRUE
                                                                                        : FALSE;
}

} // extern "C"
