// The framework's toolbar control, "ZymMIDI_ToolBar": a strip of 24 x 22
// buttons with 16 x 15 pictures in the system's button colours. It keeps its
// buttons and the bitmaps their pictures come from, tracks the mouse and
// tells its owner of presses and clicks; which buttons exist and what state
// they show is decided by its users.
#pragma once

#include "framework/engine/player_imports.h"
#include "shared/records.h"

#include <win16/types.h>
#include <win16/user.h>

#include <cstdint>

#define ZYM_TOOLBAR_CLASS "ZymMIDI_ToolBar"

constexpr UINT TBM_ENABLEBUTTON = 0x0D61;
static_assert(TBM_CHECKBUTTON == 0x0D62);
constexpr UINT TBM_HIDEBUTTON = 0x0D64;
constexpr UINT TBM_INDETERMINATE = 0x0D65;
constexpr UINT TBM_ISBUTTONENABLED = 0x0D66;
constexpr UINT TBM_ISBUTTONDOWN = 0x0D67;
constexpr UINT TBM_ISBUTTONPRESSED = 0x0D68;
constexpr UINT TBM_ISBUTTONHIDDEN = 0x0D69;
constexpr UINT TBM_ISINDETERMINATE = 0x0D6A;
constexpr UINT TBM_SETSTATE = 0x0D6B;
constexpr UINT TBM_GETSTATE = 0x0D6C;
constexpr UINT TBM_ADDBITMAP = 0x0D6D;
constexpr UINT TBM_ADDBUTTONS = 0x0D6E;
constexpr UINT TBM_INSERTBUTTON = 0x0D6F;
constexpr UINT TBM_DELETEBUTTON = 0x0D70;
constexpr UINT TBM_GETBUTTON = 0x0D71;
constexpr UINT TBM_BUTTONCOUNT = 0x0D72;
constexpr UINT TBM_COMMANDTOINDEX = 0x0D73;

// Notifications in the high word of WM_COMMAND's long parameter; its low
// word is the button's command, not a control.
constexpr WORD TBN_BUTTONDOWN = 0x0201;
constexpr WORD TBN_BUTTONUP = 0x0203;

constexpr LPARAM TOOLBAR_NOTIFY_LPARAM(WORD command, WORD code) {
    return MAKELPARAM(command, code);
}
constexpr WORD TOOLBAR_NOTIFY_COMMAND(LPARAM lParam) {
    return LOWORD(static_cast<DWORD>(lParam));
}
constexpr WORD TOOLBAR_NOTIFY_CODE(LPARAM lParam) {
    return HIWORD(static_cast<DWORD>(lParam));
}

// TBM_ADDBITMAP's long parameter: the module in the low word (0 when the
// high word is a bitmap handle), the bitmap resource or handle in the high.
constexpr LPARAM TOOLBAR_BITMAP_LPARAM(HINSTANCE instance, WORD bitmap) {
    return MAKELPARAM(instance.value, bitmap);
}
constexpr HINSTANCE TOOLBAR_BITMAP_INSTANCE(LPARAM lParam) {
    return HINSTANCE(LOWORD(static_cast<DWORD>(lParam)));
}
constexpr WORD TOOLBAR_BITMAP_ID(LPARAM lParam) {
    return HIWORD(static_cast<DWORD>(lParam));
}

constexpr BYTE TBB_DOWN = 0x01;
constexpr BYTE TBB_PRESSED = 0x02;
constexpr BYTE TBB_ENABLED = 0x04;
constexpr BYTE TBB_HIDDEN = 0x08;
constexpr BYTE TBB_INDETERMINATE = 0x10;

constexpr BYTE TBS_BUTTON = 0x00;
constexpr BYTE TBS_SEPARATOR = 0x01;
constexpr BYTE TBS_CHECK = 0x02;
constexpr BYTE TBS_GROUP = 0x04;

constexpr WORD TB_SEPARATOR_COMMAND = 0xFFFF;

// Geometry of the strip.
constexpr int TB_HEIGHT = 27;
constexpr int TB_FIRST_X = 8;
constexpr int TB_BUTTON_WIDTH = 24;
constexpr int TB_BUTTON_HEIGHT = 22;
constexpr int TB_BUTTON_STEP = 23; // neighbours share a pixel column
constexpr int TB_PICTURE_WIDTH = 16;
constexpr int TB_PICTURE_HEIGHT = 15;

#pragma pack(push, 1)
struct ToolButton {
    int16_t image; // picture index; for a separator its width (0 or less: 8)
    WORD command;  // TB_SEPARATOR_COMMAND for separators
    BYTE state;    // TBB_*
    BYTE style;    // TBS_*
};
#pragma pack(pop)
static_assert(sizeof(ToolButton) == 6);

extern "C" LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The class is registered by the library entry (player_imports.h).
void zym_unregister_toolbar_class(HINSTANCE instance);
