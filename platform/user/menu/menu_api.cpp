// The Win16 menu calls over the menu model.
#include <cstring>

#include "user/menu/menu_model.h"
#include "user/menu/table_resources.h"
#include "user/state.h"

using namespace win16::user::menu;

namespace {

uint16_t handle_of(HMENU menu) {
    return static_cast<uint16_t>(menu);
}

// Copies a template tree into live menus; 0 when the tree is malformed
// (too deep or a popup without items) or the handles ran out.
uint16_t build(const MenuTemplateItem* items, UINT count, bool popup, int depth) {
    if (depth > 16 || (count > 0 && items == nullptr)) {
        return 0;
    }
    const uint16_t handle = create_menu(popup);
    if (handle == 0) {
        return 0;
    }
    for (UINT i = 0; i < count; ++i) {
        const MenuTemplateItem& t = items[i];
        MenuItem item;
        item.flags = t.flags & kItemFlagMask;
        if (t.flags & MF_POPUP) {
            const uint16_t sub = build(t.items, t.item_count, true, depth + 1);
            if (sub == 0) {
                destroy_menu(handle);
                return 0;
            }
            item.id = sub;
            item.text = t.text != nullptr ? t.text : "";
        } else if (t.flags & MF_SEPARATOR) {
            item.flags &= ~(MF_POPUP | MF_CHECKED);
        } else {
            item.id = t.id;
            item.text = t.text != nullptr ? t.text : "";
        }
        find_menu(handle)->items.push_back(std::move(item));
    }
    return handle;
}

// Removes the item; with `destroy_popup` a popup it opened goes too.
BOOL remove_item(HMENU hMenu, UINT idItem, UINT fuFlags, bool destroy_popup) {
    auto ref = find_item(handle_of(hMenu), idItem, fuFlags);
    if (!ref) {
        return FALSE;
    }
    Menu* menu = find_menu(ref->menu);
    const MenuItem item = menu->items[ref->index];
    menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(ref->index));
    if (destroy_popup && item.is_popup()) {
        destroy_menu(static_cast<uint16_t>(item.id));
    }
    return TRUE;
}

} // namespace

extern "C" {

HMENU LoadMenuIndirect(const MenuTemplate* lpTemplate) {
    if (lpTemplate == nullptr) {
        return HMENU();
    }
    return HMENU(build(lpTemplate->items, lpTemplate->item_count, false, 0));
}

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName) {
    auto table = win16::user::load_table_resource<MenuTemplate>(hInstance, lpMenuName, 4);
    return table ? LoadMenuIndirect(&*table) : HMENU();
}

HMENU CreateMenu() {
    return HMENU(create_menu(false));
}

HMENU CreatePopupMenu() {
    return HMENU(create_menu(true));
}

BOOL DestroyMenu(HMENU hMenu) {
    return destroy_menu(handle_of(hMenu)) ? TRUE : FALSE;
}

BOOL IsMenu(HMENU hMenu) {
    return find_menu(handle_of(hMenu)) != nullptr ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU hMenu, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem) {
    Menu* menu = find_menu(handle_of(hMenu));
    MenuItem item;
    if (menu == nullptr || !make_item(fuFlags, idNewItem, lpNewItem, item)) {
        return FALSE;
    }
    menu->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenu(HMENU hMenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem) {
    MenuItem item;
    if (find_menu(handle_of(hMenu)) == nullptr || !make_item(fuFlags, idNewItem, lpNewItem, item)) {
        return FALSE;
    }
    uint16_t target = handle_of(hMenu);
    std::size_t index = 0;
    if (fuFlags & MF_BYPOSITION) {
        // Position -1, or any position past the end, appends.
        Menu* menu = find_menu(target);
        index = idItem < menu->items.size() ? idItem : menu->items.size();
    } else {
        auto ref = find_item(target, idItem, MF_BYCOMMAND);
        if (!ref) {
            return FALSE;
        }
        target = ref->menu;
        index = ref->index;
    }
    Menu* menu = find_menu(target);
    menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return TRUE;
}

BOOL ModifyMenu(HMENU hMenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem) {
    auto ref = find_item(handle_of(hMenu), idItem, fuFlags);
    MenuItem replacement;
    if (!ref || !make_item(fuFlags, idNewItem, lpNewItem, replacement)) {
        return FALSE;
    }
    MenuItem* item = item_at(*ref);
    const bool old_popup = item->is_popup();
    const UINT old_sub = item->id;
    *item = std::move(replacement);
    // A popup that the item opened is destroyed with it, unless the new item
    // opens the same one.
    if (old_popup && !(item->is_popup() && item->id == old_sub)) {
        destroy_menu(static_cast<uint16_t>(old_sub));
    }
    return TRUE;
}

BOOL DeleteMenu(HMENU hMenu, UINT idItem, UINT fuFlags) {
    return remove_item(hMenu, idItem, fuFlags, true);
}

BOOL RemoveMenu(HMENU hMenu, UINT idItem, UINT fuFlags) {
    return remove_item(hMenu, idItem, fuFlags, false);
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    if (nPos < 0) {
        return HMENU();
    }
    auto ref = find_item(handle_of(hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!ref) {
        return HMENU();
    }
    const MenuItem* item = item_at(*ref);
    return item->is_popup() ? HMENU(static_cast<uint16_t>(item->id)) : HMENU();
}

int GetMenuItemCount(HMENU hMenu) {
    Menu* menu = find_menu(handle_of(hMenu));
    return menu == nullptr ? -1 : static_cast<int>(menu->items.size());
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    if (nPos < 0) {
        return static_cast<UINT>(-1);
    }
    auto ref = find_item(handle_of(hMenu), static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!ref) {
        return static_cast<UINT>(-1);
    }
    const MenuItem* item = item_at(*ref);
    return item->is_popup() ? static_cast<UINT>(-1) : item->id;
}

UINT GetMenuState(HMENU hMenu, UINT idItem, UINT fuFlags) {
    auto ref = find_item(handle_of(hMenu), idItem, fuFlags);
    if (!ref) {
        return static_cast<UINT>(-1);
    }
    const MenuItem* item = item_at(*ref);
    if (item->is_popup()) {
        // A popup reports its item count in the high byte.
        const Menu* sub = find_menu(static_cast<uint16_t>(item->id));
        const UINT count = sub != nullptr ? static_cast<UINT>(sub->items.size()) : 0;
        return static_cast<UINT>(((count & 0xFF) << 8) | (item->flags & 0xFF));
    }
    return item->flags;
}

int GetMenuString(HMENU hMenu, UINT idItem, LPSTR lpsz, int cchMax, UINT fuFlags) {
    auto ref = find_item(handle_of(hMenu), idItem, fuFlags);
    if (!ref) {
        if (lpsz != nullptr && cchMax > 0) {
            lpsz[0] = '\0';
        }
        return 0;
    }
    const std::string& text = item_at(*ref)->text;
    if (lpsz == nullptr || cchMax <= 0) {
        return static_cast<int>(text.size());
    }
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(lpsz, text.data(), n);
    lpsz[n] = '\0';
    return static_cast<int>(n);
}

BOOL EnableMenuItem(HMENU hMenu, UINT idItem, UINT uEnable) {
    auto ref = find_item(handle_of(hMenu), idItem, uEnable);
    if (!ref) {
        return -1;
    }
    MenuItem* item = item_at(*ref);
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags =
        (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

HMENU GetMenu(HWND hwnd) {
    const win16::user::Window* w = win16::user::find_window(hwnd);
    return w != nullptr && !w->is_child() ? HMENU(w->id) : HMENU();
}

BOOL SetMenu(HWND hwnd, HMENU hMenu) {
    win16::user::Window* w = win16::user::find_window(hwnd);
    if (w == nullptr || w->is_child() || (hMenu && find_menu(handle_of(hMenu)) == nullptr)) {
        return FALSE;
    }
    w->id = handle_of(hMenu);
    DrawMenuBar(hwnd);
    return TRUE;
}

void DrawMenuBar(HWND hwnd) {
    // The items may need another number of rows: the frame is worked out
    // again, and redrawn with the bar.
    SetWindowPos(hwnd, HWND(), 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CheckMenuItem(HMENU hMenu, UINT idItem, UINT fuCheck) {
    auto ref = find_item(handle_of(hMenu), idItem, fuCheck);
    if (!ref) {
        return -1;
    }
    MenuItem* item = item_at(*ref);
    const UINT previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (fuCheck & MF_CHECKED);
    return static_cast<BOOL>(previous);
}

} // extern "C"
