#include "user/menu/menu_model.h"

#include <cctype>

#include "kernel/handle_table.h"
#include "kernel/process_wide.h"

namespace win16::user::menu {
namespace {

// Deeper than any menu a person could use; stops cycles.
constexpr int kMaxDepth = 16;

// Menu handles have a range of their own, well above the command numbers
// programs use: a popup item's "command" is its menu handle, and a search by
// command number must not mistake an ordinary command for a popup. 1024
// menus at once leave each slot eleven generations.
struct Menus : kernel::HandleTable<Menu> {
    Menus() : HandleTable(0xC001, 0xEFFF, 1024) {}
};

kernel::HandleTable<Menu>& menus() {
    return kernel::process_wide<Menus>();
}

std::optional<ItemRef> find_by_command(uint16_t handle, UINT id, int depth) {
    if (depth > kMaxDepth) {
        return std::nullopt;
    }
    Menu* menu = find_menu(handle);
    if (menu == nullptr) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        if (item.id == id && !item.is_separator()) {
            return ItemRef{handle, i};
        }
        if (item.is_popup()) {
            if (auto found = find_by_command(static_cast<uint16_t>(item.id), id, depth + 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

void destroy_tree(uint16_t handle, int depth) {
    if (depth > kMaxDepth) {
        return;
    }
    auto menu = menus().take(handle);
    if (!menu) {
        return;
    }
    for (const MenuItem& item : menu->items) {
        if (item.is_popup()) {
            destroy_tree(static_cast<uint16_t>(item.id), depth + 1);
        }
    }
}

} // namespace

Menu* find_menu(uint16_t handle) {
    return handle == 0 ? nullptr : menus().find(handle);
}

uint16_t create_menu(bool popup) {
    Menu menu;
    menu.popup = popup;
    return menus().add(std::move(menu));
}

bool destroy_menu(uint16_t handle) {
    if (find_menu(handle) == nullptr) {
        return false;
    }
    destroy_tree(handle, 0);
    return true;
}

std::optional<ItemRef> find_item(uint16_t handle, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        Menu* menu = find_menu(handle);
        if (menu == nullptr || item >= menu->items.size()) {
            return std::nullopt;
        }
        return ItemRef{handle, item};
    }
    return find_by_command(handle, item, 0);
}

MenuItem* item_at(const ItemRef& ref) {
    Menu* menu = find_menu(ref.menu);
    if (menu == nullptr || ref.index >= menu->items.size()) {
        return nullptr;
    }
    return &menu->items[ref.index];
}

bool make_item(UINT flags, UINT id, LPCSTR text, MenuItem& out) {
    if (flags & (MF_BITMAP | MF_OWNERDRAW)) {
        return false;
    }
    out.flags = flags & kItemFlagMask;
    if (out.is_separator()) {
        out.flags &= ~(MF_POPUP | MF_CHECKED);
        out.id = 0;
        out.text.clear();
        return true;
    }
    if (out.is_popup() && find_menu(static_cast<uint16_t>(id)) == nullptr) {
        return false;
    }
    out.id = id;
    out.text = text != nullptr ? text : "";
    return true;
}

char mnemonic_of(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\t') {
            break;
        }
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
        }
    }
    return 0;
}

} // namespace win16::user::menu
