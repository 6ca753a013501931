#include "user/menu/accelerators.h"

#include "kernel/handle_table.h"
#include "kernel/process_wide.h"
#include "user/menu/menu_model.h"
#include "user/menu/table_resources.h"
#include "win16/message_params.h"

namespace win16::user::menu {
namespace {

struct AcceleratorObject {
    std::vector<ACCEL> entries;
};

// A range of their own, beside the menus'.
struct Accelerators : kernel::HandleTable<AcceleratorObject> {
    Accelerators() : HandleTable(0xF001, 0xFEFF, 256) {}
};

kernel::HandleTable<AcceleratorObject>& accelerators() {
    return kernel::process_wide<Accelerators>();
}

} // namespace

std::optional<WORD> match_accelerator(const std::vector<ACCEL>& table, UINT message, WPARAM key,
                                      KeyModifiers modifiers) {
    const bool key_message = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool char_message = message == WM_CHAR || message == WM_SYSCHAR;
    if (!key_message && !char_message) {
        return std::nullopt;
    }
    if (message == WM_SYSKEYDOWN || message == WM_SYSCHAR) {
        modifiers.alt = true;
    }
    for (const ACCEL& entry : table) {
        const bool virt = (entry.fVirt & FVIRTKEY) != 0;
        if (entry.key != key) {
            continue;
        }
        if (virt && key_message) {
            if (((entry.fVirt & FSHIFT) != 0) == modifiers.shift &&
                ((entry.fVirt & FCONTROL) != 0) == modifiers.control &&
                ((entry.fVirt & FALT) != 0) == modifiers.alt) {
                return entry.cmd;
            }
        } else if (!virt && char_message) {
            // A character already carries Shift and Ctrl; only Alt tells
            // WM_SYSCHAR from WM_CHAR.
            if (((entry.fVirt & FALT) != 0) == modifiers.alt) {
                return entry.cmd;
            }
        }
    }
    return std::nullopt;
}

} // namespace win16::user::menu

using namespace win16::user::menu;

extern "C" {

HACCEL LoadAcceleratorsIndirect(const AcceleratorTable* lpTable) {
    if (lpTable == nullptr || (lpTable->count > 0 && lpTable->entries == nullptr)) {
        return HACCEL();
    }
    AcceleratorObject object;
    object.entries.assign(lpTable->entries, lpTable->entries + lpTable->count);
    return HACCEL(accelerators().add(std::move(object)));
}

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName) {
    auto table = win16::user::load_table_resource<AcceleratorTable>(hInstance, lpTableName, 9);
    return table ? LoadAcceleratorsIndirect(&*table) : HACCEL();
}

int TranslateAccelerator(HWND hwnd, HACCEL hAccel, MSG* lpMsg) {
    AcceleratorObject* object = accelerators().find(static_cast<uint16_t>(hAccel));
    if (object == nullptr || lpMsg == nullptr || !hwnd) {
        return 0;
    }
    KeyModifiers modifiers;
    modifiers.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    modifiers.control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    modifiers.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    auto command = match_accelerator(object->entries, lpMsg->message, lpMsg->wParam, modifiers);
    if (!command) {
        return 0;
    }
    // A command of the window's menu bar is first brought up to date as
    // if its menu were opening; greyed there, the key does nothing. Commands
    // the bar does not hold (and windows without one) always go through.
    const HMENU bar = GetMenu(hwnd);
    if (auto ref =
            bar ? find_item(static_cast<uint16_t>(bar), *command, MF_BYCOMMAND) : std::nullopt) {
        SendMessage(hwnd, WM_INITMENU, static_cast<WPARAM>(bar), 0);
        if (ref->menu != static_cast<uint16_t>(bar)) {
            const auto holder = find_item(static_cast<uint16_t>(bar), ref->menu, MF_BYCOMMAND);
            const WORD index = holder ? static_cast<WORD>(holder->index) : 0;
            SendMessage(hwnd, WM_INITMENUPOPUP, win16::initmenupopup_wparam(HMENU(ref->menu)),
                        win16::initmenupopup_lparam(index, false));
        }
        // The program may have changed the menu meanwhile.
        ref = find_item(static_cast<uint16_t>(bar), *command, MF_BYCOMMAND);
        if (!ref || item_at(*ref)->is_inactive()) {
            return 1;
        }
    }
    SendMessage(hwnd, WM_COMMAND, *command,
                win16::command_lparam(HWND(), win16::ACCELERATOR_COMMAND));
    return 1;
}

} // extern "C"
