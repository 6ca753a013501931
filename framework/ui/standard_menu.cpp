#include "framework/ui/standard_menu.h"

#include "framework/engine/core.h"
#include "framework/engine/message_table.h"
#include "framework/ui/menu_state.h"
#include "framework/ui/toolbar.h"
#include "framework/ui/utilities.h"

#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/user.h>
#include <win16/user_menus.h>

namespace {

constexpr BYTE ENABLED = TBB_ENABLED;

// Entries shown only to programs that offer the transport controls (T) or
// use MIDI thru input (H); the others are hidden.
enum class Shown { Always, Transport, Thru };

struct Entry {
    int16_t image; // separators: width (-1 gives 8)
    WORD command;
    BYTE style;
    Shown shown;
};

constexpr WORD SEPARATOR = TB_SEPARATOR_COMMAND;

constexpr Entry PROGRAM_TOOLBAR[] = {
    {3, IDM_FILE_ANCHOR, TBS_BUTTON, Shown::Always},
    {4, IDM_PROGRAM_2, TBS_BUTTON, Shown::Always},
    {5, IDM_PROGRAM_3, TBS_BUTTON, Shown::Always},
    {20, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {15, IDM_LOADMIDIFILE, TBS_BUTTON, Shown::Transport},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Transport},
    {9, IDM_PLAYPAUSE, TBS_CHECK, Shown::Transport},
    {10, IDM_REWIND, TBS_BUTTON, Shown::Transport},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {11, IDM_THRU, TBS_CHECK, Shown::Thru},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Thru},
    {13, IDM_LOCAL, TBS_CHECK, Shown::Always},
    {30, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {7, IDM_PROGRAM_ABOUT, TBS_BUTTON, Shown::Always},
    {12, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {12, IDM_PANIC, TBS_BUTTON, Shown::Always},
};

constexpr WORD DIALOG_BASE = DIALOG_TOOLBAR_OFFSET;
constexpr Entry DIALOG_TOOLBAR[] = {
    {6, DIALOG_BASE + IDM_LOADMIDIFILE, TBS_BUTTON, Shown::Transport},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Transport},
    {0, DIALOG_BASE + IDM_PLAYPAUSE, TBS_CHECK, Shown::Transport},
    {1, DIALOG_BASE + IDM_REWIND, TBS_BUTTON, Shown::Transport},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {2, DIALOG_BASE + IDM_THRU, TBS_CHECK, Shown::Thru},
    {-1, SEPARATOR, TBS_SEPARATOR, Shown::Thru},
    {4, DIALOG_BASE + IDM_LOCAL, TBS_CHECK, Shown::Always},
    {10, SEPARATOR, TBS_SEPARATOR, Shown::Always},
    {3, DIALOG_BASE + IDM_PANIC, TBS_BUTTON, Shown::Always},
};

template <size_t N> bool add_entries(HWND toolbar, WORD flags, const Entry (&entries)[N]) {
    ToolButton buttons[N];
    for (size_t i = 0; i < N; ++i) {
        const Entry& e = entries[i];
        const bool shown = e.shown == Shown::Always ||
                           (e.shown == Shown::Transport && (flags & APPFLAG_TRANSPORT)) ||
                           (e.shown == Shown::Thru && (flags & APPFLAG_THRU_INPUT));
        buttons[i] = {e.image, e.command, static_cast<BYTE>(shown ? ENABLED : TBB_HIDDEN), e.style};
    }
    return SendMessage(toolbar, TBM_ADDBUTTONS, static_cast<WPARAM>(N),
                       reinterpret_cast<LPARAM>(buttons)) != 0;
}

LRESULT add_library_bitmap(HWND toolbar, UINT resource) {
    return SendMessage(
        toolbar, TBM_ADDBITMAP, 9,
        TOOLBAR_BITMAP_LPARAM(GetModuleHandle("ZYMCORE"), static_cast<WORD>(resource)));
}

// GetMenuState's answer for an item the menu does not hold.
constexpr UINT NO_SUCH_ITEM = static_cast<UINT>(-1);

// The first top-level popup of the menu that holds the item.
HMENU popup_holding(HMENU menu, UINT command) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        if (sub && GetMenuState(sub, command, MF_BYCOMMAND) != NO_SUCH_ITEM) {
            return sub;
        }
    }
    return HMENU{};
}

} // namespace

extern "C" WORD INITEDITOR(AppBlock* app, WORD slot, LPCSTR application) {
    DllBlock* block = app->dllBlock;
    app->hwndDlgToolbar = HWND{};
    const bool no_inputs = block->inputDeviceCount == 0;

    app->outSeqId = ACCESSINIFILE(INIOP_READ_SLOT_PORT, nullptr, 0, application, slot, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, 0, block, nullptr);
    app->outSeqIndex = FINDPORTARRAYSUBSCRIPT(block, app->outSeqId, 1);

    HMENU midi = CreatePopupMenu();
    if (app->flags & APPFLAG_TRANSPORT) {
        AppendMenu(midi, MF_STRING | MF_GRAYED, IDM_PLAY, "&Play\tCtrl+P");
        AppendMenu(midi, MF_STRING | MF_GRAYED, IDM_PAUSE, "&Pause\tCtrl+P");
        AppendMenu(midi, MF_STRING | MF_GRAYED, IDM_REWIND, "&Rewind\tCtrl+R");
        AppendMenu(midi, MF_SEPARATOR, 0, nullptr);
    }
    if (app->flags & APPFLAG_THRU_INPUT) {
        AppendMenu(midi, MF_STRING, IDM_THRU, "&Thru\tCtrl+T");
    }
    AppendMenu(midi, MF_STRING, IDM_LOCAL, "&Local\tCtrl+L");
    AppendMenu(midi, MF_SEPARATOR, 0, nullptr);
    AppendMenu(midi, MF_STRING, IDM_REFRESHSYNTH, "Refresh &Synth");
    AppendMenu(midi, MF_SEPARATOR, 0, nullptr);
    AppendMenu(midi, MF_STRING, IDM_PANIC, "Panic &Button\tCtrl+F1");
    ModifyMenu(app->hMenu, IDM_MIDI_PLACEHOLDER, MF_BYCOMMAND | MF_POPUP,
               static_cast<UINT>(static_cast<WORD>(midi)), "&MIDI");

    if (HMENU setup = popup_holding(app->hMenu, IDM_SETUP_ANCHOR)) {
        AppendMenu(setup, MF_SEPARATOR, 0, nullptr);
        if (app->flags & APPFLAG_THRU_INPUT) {
            AppendMenu(setup, MF_STRING, IDM_MIDITHRU, "MIDI Thru...");
            AppendMenu(setup, MF_SEPARATOR, 0, nullptr);
        }
        AppendMenu(setup, MF_STRING, IDM_SEQOUTPORTS, "Sequence MIDI Output Ports...");
    }
    if (HMENU file = popup_holding(app->hMenu, IDM_FILE_ANCHOR)) {
        if (app->flags & APPFLAG_TRANSPORT) {
            AppendMenu(file, MF_STRING, IDM_LOADMIDIFILE, "Load &MIDI File...\tCtrl+M");
            AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        }
        AppendMenu(file, MF_STRING, IDM_EXIT, "E&xit");
    }

    GETAPPOUTSEQ(app, slot, application);
    block->thruInAvailable = TESTTHRUINPUT(app);
    UPDATEMENUANDTOOLBAR(UMT_ALL, 0, app);
    return no_inputs ? 1030 : 0;
}

extern "C" WORD SETUPAPPTOOLBAR(HINSTANCE instance, AppBlock* app) {
    HWND toolbar = CreateWindow(ZYM_TOOLBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10,
                                10, app->hwndMain, HMENU{static_cast<uint16_t>(ZYM_TOOLBAR_ID)},
                                instance, nullptr);
    app->hwndToolbar = toolbar;
    if (!toolbar) {
        return 0;
    }
    if (add_library_bitmap(toolbar, TOOLBAR_BITMAP_PROGRAM) == -1 ||
        add_library_bitmap(toolbar, TOOLBAR_BITMAP_MIDI) == -1) {
        return 0;
    }
    add_entries(toolbar, app->flags, PROGRAM_TOOLBAR);
    UPDATEMENUANDTOOLBAR(UMT_ALL, 0, app);
    return 1;
}

namespace {

// One message to a dialog that carries the MIDI toolbar.
struct ToolbarDialogMessage {
    AppBlock* app;
    HWND dialog;
    WPARAM wParam;
};

BOOL on_init_dialog(const ToolbarDialogMessage& m) {
    HWND toolbar = GetDlgItem(m.dialog, DIALOG_TOOLBAR_CONTROL);
    add_library_bitmap(toolbar, TOOLBAR_BITMAP_MIDI);
    add_entries(toolbar, m.app->flags, DIALOG_TOOLBAR);
    m.app->hwndDlgToolbar = toolbar;
    UPDATEMENUANDTOOLBAR(UMT_DIALOG, 0, m.app);
    MODALDLGINIT(m.dialog, m.app);
    return 1;
}

BOOL on_nc_destroy(const ToolbarDialogMessage& m) {
    m.app->hwndDlgToolbar = HWND{};
    return 0;
}

// The dialog toolbar's commands go to the program's main window as its own.
BOOL on_command(const ToolbarDialogMessage& m) {
    if (m.wParam <= DIALOG_TOOLBAR_OFFSET) {
        return 0;
    }
    SendMessage(m.app->hwndMain, WM_COMMAND, static_cast<WPARAM>(m.wParam - DIALOG_TOOLBAR_OFFSET),
                win16::command_lparam(HWND(), static_cast<WORD>(m.dialog)));
    return 1;
}

using ToolbarDialogRow = HandlerRow<BOOL (*)(const ToolbarDialogMessage&)>;

constexpr ToolbarDialogRow TOOLBAR_DIALOG_MESSAGES[] = {
    {WM_INITDIALOG, on_init_dialog}, {WM_NCDESTROY, on_nc_destroy}, {WM_COMMAND, on_command}};

} // namespace

extern "C" BOOL PROCDLGBOXTOOLBAR(AppBlock* app, HWND dialog, UINT message, WPARAM wParam) {
    const ToolbarDialogRow* row = find_message(TOOLBAR_DIALOG_MESSAGES, message);
    return row ? row->handler({app, dialog, wParam}) : 0;
}

extern "C" void PROCESSINITMENU(AppBlock* app, WORD a, WORD b) {
    EnableMenuItem(app->hMenu, IDM_PROGRAM_3, MF_BYCOMMAND | ((a && !b) ? MF_ENABLED : MF_GRAYED));
    UPDATEMENUANDTOOLBAR(UMT_MENU_OPENS, 0, app);
}

// Each time a program comes to the front it checks again whether another
// program has taken the thru input device.
extern "C" void PROCACTMSG(AppBlock* app, WORD activated) {
    DllBlock* block = app->dllBlock;
    if (!block->locked && activated) {
        block->thruInAvailable = TESTTHRUINPUT(app);
        UPDATEMENUANDTOOLBAR(UMT_ACTIVATED, 0, app);
    }
}
