// The menu loop behind TrackPopupMenu, the system menu and the menu bar.
#pragma once

#include <cstdint>
#include <optional>

#include "win16/user_menus.h"

namespace win16::user::menu {

struct TrackOptions {
    UINT flags = 0; // TPM_ flags
    // The window's system menu: WM_INITMENUPOPUP says so, WM_MENUSELECT
    // carries MF_SYSMENU and the choice arrives as WM_SYSCOMMAND.
    bool system = false;
    // Opened from the keyboard: the first item starts highlighted.
    bool select_first = false;
    // The system menu box (screen pixels) when a press on it opened the
    // menu at `opened_at` (message time): a second press there within the
    // double-click time chooses SC_CLOSE.
    std::optional<RECT> box;
    DWORD opened_at = 0;
    // The system menu of a window with a menu bar: Left and Right leave for
    // the bar's titles.
    bool beside_bar = false;
    // Reached from the bar, whose WM_INITMENU stands for both.
    bool initialised = false;
};

// How a loop ended: normally (a choice or a cancel), to the bar's title on
// the left or the right of the system menu (or to the system menu from the
// bar's first or last title), or not at all.
enum class Leave { None, Left, Right, Failed };

// Where the menu bar's loop starts.
struct BarStart {
    WPARAM key = 0; // Alt with a letter: the title with that mnemonic, dropped
    int item = -1;  // a title chosen by the mouse or coming back from the system menu
    bool mouse = false;
    bool drop = false;  // the title's popup opens at once
    bool last = false;  // with item -1: the last title rather than the first
    bool again = false; // back from the system menu: WM_INITMENU was sent
};

// Opens `menu` with its top-left corner at `at` (screen pixels) and runs the
// menu's loop until an item is chosen or the menu is cancelled; the choice
// is posted to `owner`. Failed when the menu could not be opened (another
// menu is being tracked, or no such menu or owner).
Leave track_menu(uint16_t menu, POINT at, HWND owner, const TrackOptions& options);

// Runs the loop in the window's menu bar (the mouse holds the capture on
// the window); Left or Right when the keys went on past the titles to the
// system menu.
Leave track_bar(HWND owner, const BarStart& start);

} // namespace win16::user::menu
