// The menu loop behind TrackPopupMenu and the system menu.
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
};

// Opens `menu` with its top-left corner at `at` (screen pixels) and runs the
// menu's loop until an item is chosen or the menu is cancelled; the choice
// is posted to `owner`. False when the menu could not be opened (another
// menu is being tracked, or no such menu or owner).
bool track_menu(uint16_t menu, POINT at, HWND owner, const TrackOptions& options);

} // namespace win16::user::menu
