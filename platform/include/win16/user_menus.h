// Menus and accelerator tables of the 16-bit Windows interface.
//
// Menu and accelerator resources are C++ tables in a module's resource
// section (see win16/resource.h), declared with WIN16_MENU / WIN16_ACCELERATORS
// below and loaded with LoadMenu / LoadAccelerators. A menu table is a tree:
//
//     constexpr MenuTemplateItem kHelpItems[] = {
//         {MF_STRING, 1825, "&Contents...\tF1"},
//         {MF_SEPARATOR, 0, nullptr},
//         {MF_STRING, 1830, "&About..."},
//     };
//     constexpr MenuTemplateItem kTop[] = {
//         menu_popup("&Help", kHelpItems),
//         {MF_STRING, 1229, "E&xit\tAlt+F4"},
//     };
//     constexpr MenuTemplate kMenu = menu_template(kTop);
//     WIN16_MENU_NAMED("YDMenu", kMenu);
//
// Item texts use '&' before the mnemonic letter ("&&" for an ampersand) and a
// tab before the accelerator text, which is drawn right-aligned.
#pragma once

#include <cstddef>

#include "win16/resource.h"
#include "win16/types.h"
#include "win16/user.h"

// Menu item flags (also the bits of GetMenuState's low byte).
#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000

// TrackPopupMenu flags.
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// Menu messages.
#ifndef WM_INITMENU
#define WM_INITMENU 0x0116
#endif
#ifndef WM_INITMENUPOPUP
#define WM_INITMENUPOPUP 0x0117
#endif
#ifndef WM_MENUSELECT
#define WM_MENUSELECT 0x011F
#endif
#ifndef WM_MENUCHAR
#define WM_MENUCHAR 0x0120
#endif
#ifndef WM_ENTERIDLE
#define WM_ENTERIDLE 0x0121
#endif

// Accelerator flags.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// One item of a menu table. For a popup (MF_POPUP in flags) `items` and
// `item_count` give its own items and `id` is ignored.
struct MenuTemplateItem {
    UINT flags = MF_STRING;
    UINT id = 0;
    const char* text = nullptr;
    const MenuTemplateItem* items = nullptr;
    UINT item_count = 0;
};

struct MenuTemplate {
    const MenuTemplateItem* items = nullptr;
    UINT item_count = 0;
};

template <std::size_t N>
constexpr MenuTemplateItem menu_popup(const char* text, const MenuTemplateItem (&items)[N],
                                      UINT flags = 0) {
    return MenuTemplateItem{static_cast<UINT>(flags | MF_POPUP), 0, text, items,
                            static_cast<UINT>(N)};
}

template <std::size_t N> constexpr MenuTemplate menu_template(const MenuTemplateItem (&items)[N]) {
    return MenuTemplate{items, static_cast<UINT>(N)};
}

// One accelerator. Without FVIRTKEY `key` is a character (matched against
// WM_CHAR, or WM_SYSCHAR with FALT); with FVIRTKEY it is a virtual key,
// matched against WM_KEYDOWN/WM_SYSKEYDOWN with exactly the given
// Shift/Ctrl/Alt state.
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

struct AcceleratorTable {
    const ACCEL* entries = nullptr;
    UINT count = 0;
};

template <std::size_t N> constexpr AcceleratorTable accelerator_table(const ACCEL (&entries)[N]) {
    return AcceleratorTable{entries, static_cast<UINT>(N)};
}

// Declares a menu or accelerator table as a resource of the module being
// compiled, under an integer id or a name.
#define WIN16_TABLE_RESOURCE(type_, id_, name_, table_)                                            \
    static const Win16ResourceEntry WIN16_RESOURCE_CAT(win16_resource_entry_, __COUNTER__)         \
        WIN16_RESOURCE_SECTION = {static_cast<uint16_t>(type_),                                    \
                                  static_cast<uint16_t>(id_),                                      \
                                  static_cast<uint32_t>(sizeof(table_)),                           \
                                  nullptr,                                                         \
                                  (name_),                                                         \
                                  &(table_)}
// RT_MENU is 4 and RT_ACCELERATOR 9.
#define WIN16_MENU(id_, table_) WIN16_TABLE_RESOURCE(4, id_, nullptr, table_)
#define WIN16_MENU_NAMED(name_, table_) WIN16_TABLE_RESOURCE(4, 0, name_, table_)
#define WIN16_ACCELERATORS(id_, table_) WIN16_TABLE_RESOURCE(9, id_, nullptr, table_)
#define WIN16_ACCELERATORS_NAMED(name_, table_) WIN16_TABLE_RESOURCE(9, 0, name_, table_)

extern "C" {

HMENU LoadMenu(HINSTANCE hInstance, LPCSTR lpMenuName);
HMENU LoadMenuIndirect(const MenuTemplate* lpTemplate);
HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU hMenu);
BOOL IsMenu(HMENU hMenu);

// For MF_POPUP, idNewItem carries the popup's HMENU ((UINT)hPopup).
BOOL AppendMenu(HMENU hMenu, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem);
BOOL InsertMenu(HMENU hMenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem);
BOOL ModifyMenu(HMENU hMenu, UINT idItem, UINT fuFlags, UINT idNewItem, LPCSTR lpNewItem);
BOOL DeleteMenu(HMENU hMenu, UINT idItem, UINT fuFlags);
BOOL RemoveMenu(HMENU hMenu, UINT idItem, UINT fuFlags);

HMENU GetSubMenu(HMENU hMenu, int nPos);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
UINT GetMenuState(HMENU hMenu, UINT idItem, UINT fuFlags);
int GetMenuString(HMENU hMenu, UINT idItem, LPSTR lpsz, int cchMax, UINT fuFlags);
BOOL EnableMenuItem(HMENU hMenu, UINT idItem, UINT uEnable);
BOOL CheckMenuItem(HMENU hMenu, UINT idItem, UINT fuCheck);

// The window's own copy of the system menu (Restore, Move, Size, Minimize,
// Maximize, Close; Move and Close for modal dialogs), which the program may
// change with the calls above; 0 for a window without WS_SYSMENU. bRevert
// TRUE destroys the copy (the next call makes a fresh one) and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL bRevert);

// The window's menu bar, drawn in its non-client area under the caption:
// GetSystemMetrics(SM_CYMENU) high for each row its items take at the
// window's width. The menu goes with the window when it is destroyed; one
// replaced by SetMenu stays the caller's. DrawMenuBar shows changes to it.
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU hMenu);
void DrawMenuBar(HWND hwnd);

BOOL TrackPopupMenu(HMENU hMenu, UINT fuFlags, int x, int y, int nReserved, HWND hwnd,
                    const RECT* lprc);

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName);
HACCEL LoadAcceleratorsIndirect(const AcceleratorTable* lpTable);
int TranslateAccelerator(HWND hwnd, HACCEL hAccel, MSG* lpMsg);

} // extern "C"
