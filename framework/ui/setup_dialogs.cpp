#include "framework/ui/setup_dialogs.h"

#include "framework/engine/core.h"
#include "framework/engine/loader.h"
#include "framework/engine/message_table.h"
#include "framework/engine/player.h"
#include "framework/ui/menu_state.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/utilities.h"
#include "ports/zymport.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/mmsystem.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <cstddef>
#include <cstring>
#include <optional>

namespace {

// The sequence dialog's working state. Callers run it with the framework
// locked, so only one is open at a time.
struct SequenceDialog {
    HFONT labelFont;
    HWND list;
    int chosen;
    int remaining;
    bool started;
};
SequenceDialog g_sequence;

// The port-slot dialog's choices, one per slot.
WORD g_slot_choice[3];

constexpr int NAME_SIZE = 32;

WORD notification(LPARAM lParam) {
    return win16::crack_command(0, lParam).code;
}

void device_name(const DllBlock* block, int index, char* name) {
    GETPORTNAME(static_cast<WORD>(block->seqDevices[index]), name, 1);
}

void restart(HWND dialog, DllBlock* block) {
    SendMessage(g_sequence.list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < block->outputDeviceCount; ++i) {
        SetDlgItemText(dialog, SEQ_NEW_LABEL + i, "");
    }
    g_sequence.chosen = 0;
    g_sequence.remaining = block->outputDeviceCount;
    EnableWindow(g_sequence.list, TRUE);
    for (int i = 0; i < block->outputDeviceCount; ++i) {
        // The MIDI Mapper is counted as the last device.
        const bool mapper = block->mapperPresent && i == block->outputDeviceCount - 1;
        char name[NAME_SIZE];
        GETPORTNAME(mapper ? PORT_DEVICE_MAPPER : static_cast<WORD>(i), name, 1);
        SendMessage(g_sequence.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    g_sequence.started = false;
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, SEQ_RESTART), FALSE);
    SetDlgItemText(dialog, SEQ_LIST_CAPTION, "Available Output Ports");
    SetDlgItemText(dialog, SEQ_NEW_CAPTION, "");
}

void choose(HWND dialog) {
    const LRESULT selected = SendMessage(g_sequence.list, LB_GETCURSEL, 0, 0);
    if (selected < 0) {
        return;
    }
    char name[256];
    SendMessage(g_sequence.list, LB_GETTEXT, static_cast<WPARAM>(selected),
                reinterpret_cast<LPARAM>(name));
    SetDlgItemText(dialog, SEQ_NEW_LABEL + g_sequence.chosen, name);
    SendMessage(g_sequence.list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    ++g_sequence.chosen;
    --g_sequence.remaining;
    if (!g_sequence.started) {
        g_sequence.started = true;
        EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
        EnableWindow(GetDlgItem(dialog, SEQ_RESTART), TRUE);
        SetDlgItemText(dialog, SEQ_LIST_CAPTION, "(More Output Ports)");
        SetDlgItemText(dialog, SEQ_NEW_CAPTION, "Sequence To Activate");
    }
    if (g_sequence.remaining == 0) {
        EnableWindow(g_sequence.list, FALSE);
        SetDlgItemText(dialog, SEQ_LIST_CAPTION, "(No More Ports Available)");
    }
}

BOOL apply_sequence(LPCSTR program, HWND toolbar, HWND dialog, AppBlock* app, DllBlock* block) {
    HCURSOR previous = SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
    char text[sizeof block->outputSequence];
    text[0] = '\0';
    for (int i = 0; i < g_sequence.chosen; ++i) {
        char name[NAME_SIZE + 1];
        GetDlgItemText(dialog, SEQ_NEW_LABEL + i, name, NAME_SIZE + 1);
        char id[8];
        wsprintf(id, "%04i", static_cast<WORD>(STRCHKSUM(name)));
        std::strcat(text, id);
    }
    if (block->thruOn) {
        PROCESSTOGGLETHRU(block, toolbar);
    }
    if (block->playing) {
        MFFPAUSE(block);
        block->paused = 0;
        UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, app);
    }
    CLOSEOUTPORTS(block);
    char old[sizeof block->outputSequence];
    std::strcpy(old, block->outputSequence);
    std::strcpy(block->outputSequence, text);
    APPLYOUTPUTSEQUENCE(block);
    if (block->portsOpen) {
        GETTHRUOUTSEQ(app);
        SendMessage(HWND_BROADCAST, block->registeredMessage, REGMSG_SEQCHANGED, 0);
        if (block->currentFile[0]) {
            _ODS("file=%s", block->currentFile);
            char file[sizeof block->currentFile];
            std::strcpy(file, block->currentFile);
            PROCLOADMFF(app, block->playNotifyWindow, program, file, 0);
        }
        SetCursor(previous);
        return MODALDLGTERM(dialog, 1, app);
    }
    std::strcpy(block->outputSequence, old);
    APPLYOUTPUTSEQUENCE(block);
    SetCursor(previous);
    _DLLWRITEMSG(program, GetModuleHandle("ZYMCORE"), DLLMSG_ERROR, 1080);
    SendMessage(dialog, SMOPM_RESTART, 0, 0);
    return 1;
}

// Sends the program its Thru command around a change of the thru routing,
// so that thru, if on, comes back on with the new ports.
template <typename Change> void reroute_thru(AppBlock* app, Change change) {
    DllBlock* block = app->dllBlock;
    const bool was_on = block->thruOn;
    if (was_on) {
        SendMessage(app->hwndMain, WM_COMMAND, IDM_THRU, 0);
    }
    change();
    if (was_on) {
        SendMessage(app->hwndMain, WM_COMMAND, IDM_THRU, 0);
    }
}

// One message to the output sequence dialog, with what its program gives
// for it.
struct SequenceMessage {
    LPCSTR program;
    HWND hwndMain;
    HWND toolbar;
    LPCSTR helpFile;
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    AppBlock* app;
    DllBlock* block;
};

// Each handler answers its message, or leaves it (nullopt) to the dialog
// toolbar.
using DialogAnswer = std::optional<BOOL>;

DialogAnswer on_init_sequence(const SequenceMessage& m) {
    HDC dc = GetDC(m.dialog);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(m.dialog, dc);
    g_sequence = {};
    g_sequence.labelFont = CreateFont(-(8 * dpi / 72), 0, 0, 0, 100, 0, 0, 0, 0, 0, 0,
                                      PROOF_QUALITY, 0, "MS Sans Serif");
    g_sequence.list = GetDlgItem(m.dialog, SEQ_LIST);
    for (int i = 0; i < m.block->seqPortCount; ++i) {
        char name[NAME_SIZE];
        device_name(m.block, i, name);
        SetDlgItemText(m.dialog, SEQ_OLD_LABEL + i, name);
        SendDlgItemMessage(m.dialog, SEQ_OLD_LABEL + i, WM_SETFONT,
                           static_cast<WPARAM>(static_cast<WORD>(g_sequence.labelFont)), 0);
    }
    SendDlgItemMessage(m.dialog, DIALOG_TOOLBAR_CONTROL, WM_SETFONT,
                       static_cast<WPARAM>(static_cast<WORD>(g_sequence.labelFont)), 0);
    SendMessage(m.dialog, SMOPM_RESTART, 0, 0);
    return PROCDLGBOXTOOLBAR(m.app, m.dialog, m.message, m.wParam);
}

DialogAnswer on_restart(const SequenceMessage& m) {
    restart(m.dialog, m.block);
    return 1;
}

DialogAnswer on_sequence_destroyed(const SequenceMessage& m) {
    DeleteObject(g_sequence.labelFont);
    g_sequence.labelFont = HFONT{};
    PROCDLGBOXTOOLBAR(m.app, m.dialog, m.message, m.wParam);
    return 0;
}

BOOL on_restart_button(const SequenceMessage& m) {
    SendMessage(m.dialog, SMOPM_RESTART, 0, 0);
    return 1;
}

BOOL on_help(const SequenceMessage& m) {
    WinHelp(m.hwndMain, m.helpFile, HELP_CONTEXT, HELP_SEQUENCE);
    return 1;
}

BOOL on_ok(const SequenceMessage& m) {
    return apply_sequence(m.program, m.toolbar, m.dialog, m.app, m.block);
}

BOOL on_cancel(const SequenceMessage& m) {
    return MODALDLGTERM(m.dialog, IDCANCEL, m.app);
}

// Rows by command (the message's wParam).
using SequenceCommandRow = HandlerRow<BOOL (*)(const SequenceMessage&)>;

constexpr SequenceCommandRow SEQUENCE_COMMANDS[] = {
    {SEQ_RESTART, on_restart_button}, {SETUP_HELP, on_help}, {IDOK, on_ok}, {IDCANCEL, on_cancel}};

DialogAnswer on_sequence_command(const SequenceMessage& m) {
    // Double-clicks are the only notifications of code 2 that reach the
    // dialog, so the code is looked at before the control.
    if (notification(m.lParam) == LBN_DBLCLK) {
        choose(m.dialog);
        return 1;
    }
    if (const SequenceCommandRow* row = find_message(SEQUENCE_COMMANDS, m.wParam)) {
        return row->handler(m);
    }
    return std::nullopt;
}

using SequenceMessageRow = HandlerRow<DialogAnswer (*)(const SequenceMessage&)>;

constexpr SequenceMessageRow SEQUENCE_MESSAGES[] = {{WM_INITDIALOG, on_init_sequence},
                                                    {SMOPM_RESTART, on_restart},
                                                    {WM_NCDESTROY, on_sequence_destroyed},
                                                    {WM_COMMAND, on_sequence_command}};

} // namespace

extern "C" BOOL PROCSMOPDLGBOX(LPCSTR program, HWND hwndMain, HWND toolbar, LPCSTR helpFile,
                               HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                               AppBlock* app, DllBlock* block) {
    if (const SequenceMessageRow* row = find_message(SEQUENCE_MESSAGES, message)) {
        const DialogAnswer answer = row->handler(
            {program, hwndMain, toolbar, helpFile, dialog, message, wParam, lParam, app, block});
        if (answer) {
            return *answer;
        }
    }
    return PROCDLGBOXTOOLBAR(app, dialog, message, wParam);
}

namespace {

// One message to the thru or the port-slot dialog; program and playSlot
// are the slot dialog's.
struct SetupMessage {
    AppBlock* app;
    LPCSTR program;
    WORD playSlot;
    HWND dialog;
    UINT message;
    WPARAM wParam;
};

using SetupRow = HandlerRow<DialogAnswer (*)(const SetupMessage&)>;

// The row's answer, else the dialog toolbar's.
template <std::size_t N> BOOL answer(const SetupRow (&rows)[N], const SetupMessage& m) {
    if (const SetupRow* row = find_message(rows, m.message)) {
        if (const DialogAnswer given = row->handler(m)) {
            return *given;
        }
    }
    return PROCDLGBOXTOOLBAR(m.app, m.dialog, m.message, m.wParam);
}

DialogAnswer on_init_thru(const SetupMessage& m) {
    const DllBlock* block = m.app->dllBlock;
    for (int i = block->inputDeviceCount; i <= 8; ++i) {
        if (HWND radio = GetDlgItem(m.dialog, THRU_INPUT_RADIO + i)) {
            DestroyWindow(radio);
        }
    }
    for (int i = block->seqPortCount; i <= 9; ++i) {
        if (HWND radio = GetDlgItem(m.dialog, THRU_OUTPUT_RADIO + i)) {
            DestroyWindow(radio);
        }
    }
    for (int i = 0; i < block->inputDeviceCount && i <= 8; ++i) {
        char name[NAME_SIZE];
        GETPORTNAME(static_cast<WORD>(i), name, 0);
        SetDlgItemText(m.dialog, THRU_INPUT_LABEL + i, name);
    }
    for (int i = 0; i < block->seqPortCount; ++i) {
        char name[NAME_SIZE];
        device_name(block, i, name);
        SetDlgItemText(m.dialog, THRU_OUTPUT_LABEL + i, name);
    }
    if (block->inputDeviceCount) {
        CheckRadioButton(m.dialog, THRU_INPUT_RADIO, THRU_INPUT_RADIO + block->inputDeviceCount - 1,
                         THRU_INPUT_RADIO + block->thruInDevice);
    }
    if (block->seqPortCount) {
        CheckRadioButton(m.dialog, THRU_OUTPUT_RADIO, THRU_OUTPUT_RADIO + block->seqPortCount - 1,
                         THRU_OUTPUT_RADIO + block->thruOutIndex);
    }
    return std::nullopt;
}

// A click on the radio button of one of the count devices of a column (at
// most `most` of them, from `first`) checks it and routes thru through the
// device, whose index goes to take.
template <typename Take>
bool choose_thru(const SetupMessage& m, int first, int count, int most, Take take) {
    if (m.wParam < first || m.wParam >= first + most || m.wParam >= first + count) {
        return false;
    }
    reroute_thru(m.app, [&] {
        CheckRadioButton(m.dialog, first, first + count - 1, m.wParam);
        take(m.wParam - first);
    });
    return true;
}

DialogAnswer on_thru_command(const SetupMessage& m) {
    AppBlock* app = m.app;
    DllBlock* block = app->dllBlock;
    const WPARAM wParam = m.wParam;
    if (wParam == SETUP_HELP) {
        WinHelp(app->hwndMain, app->helpFile, HELP_CONTEXT, HELP_THRU);
        return 1;
    }
    if (wParam == IDOK || wParam == IDCANCEL) {
        block->thruOutId = block->seqTracks[block->thruOutIndex].portId;
        MODALDLGTERM(m.dialog, static_cast<int16_t>(wParam), app);
    } else if (!choose_thru(m, THRU_INPUT_RADIO, block->inputDeviceCount, 9,
                            [&](int i) { block->thruInDevice = i; })) {
        choose_thru(m, THRU_OUTPUT_RADIO, block->seqPortCount, 10,
                    [&](int i) { block->thruOutIndex = i; });
    }
    return std::nullopt;
}

constexpr SetupRow THRU_MESSAGES[] = {{WM_INITDIALOG, on_init_thru}, {WM_COMMAND, on_thru_command}};

// The port-slot dialog's first radio button of each slot's column.
constexpr int SLOT_COLUMNS[3] = {SLOT1_RADIO, SLOT2_RADIO, SLOT3_RADIO};

DialogAnswer on_init_slots(const SetupMessage& m) {
    DllBlock* block = m.app->dllBlock;
    const int ports = block->seqPortCount;
    for (int i = ports; i <= 9; ++i) {
        for (int column : SLOT_COLUMNS) {
            if (HWND radio = GetDlgItem(m.dialog, column + i)) {
                DestroyWindow(radio);
            }
        }
    }
    for (int i = 0; i < ports; ++i) {
        if (block->portsOpen) {
            char name[NAME_SIZE];
            device_name(block, i, name);
            SetDlgItemText(m.dialog, SLOT_LABEL + i, name);
        } else {
            for (int column : SLOT_COLUMNS) {
                EnableWindow(GetDlgItem(m.dialog, column + i), FALSE);
            }
        }
    }
    for (WORD slot = 1; slot <= 3; ++slot) {
        if (slot == m.playSlot) {
            g_slot_choice[slot - 1] = m.app->outSeqIndex;
        } else {
            const WORD id =
                ACCESSINIFILE(INIOP_READ_SLOT_PORT, nullptr, 0, m.program, slot, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, block, nullptr);
            g_slot_choice[slot - 1] = FINDPORTARRAYSUBSCRIPT(block, id, 1);
        }
        if (ports) {
            CheckRadioButton(m.dialog, SLOT_COLUMNS[slot - 1], SLOT_COLUMNS[slot - 1] + ports - 1,
                             SLOT_COLUMNS[slot - 1] + g_slot_choice[slot - 1]);
        }
    }
    return std::nullopt;
}

DialogAnswer on_slots_command(const SetupMessage& m) {
    AppBlock* app = m.app;
    const int ports = app->dllBlock->seqPortCount;
    const WPARAM wParam = m.wParam;
    if (wParam == SETUP_HELP) {
        WinHelp(app->hwndMain, app->helpFile, HELP_CONTEXT, HELP_SLOTS);
        return 1;
    }
    if (wParam == IDOK || wParam == IDCANCEL) {
        // Cancel writes the choices too; the client's procedure ends the
        // dialog afterwards.
        WRITEAPPINIINFO(app, g_slot_choice[0], g_slot_choice[1], g_slot_choice[2], m.program);
    }
    for (int slot = 0; slot < 3; ++slot) {
        const int first = SLOT_COLUMNS[slot];
        if (wParam >= first && wParam < first + 10 && wParam < first + ports) {
            CheckRadioButton(m.dialog, first, first + ports - 1, wParam);
            g_slot_choice[slot] = static_cast<WORD>(wParam - first);
            if (slot + 1 == m.playSlot) {
                app->outSeqIndex = g_slot_choice[slot];
                app->outSeqId = app->dllBlock->seqTracks[app->outSeqIndex].portId;
            }
        }
    }
    return std::nullopt;
}

constexpr SetupRow SLOT_MESSAGES[] = {{WM_INITDIALOG, on_init_slots},
                                      {WM_COMMAND, on_slots_command}};

} // namespace

extern "C" BOOL PROCSETUPTHRU(AppBlock* app, HWND dialog, UINT message, WPARAM wParam) {
    return answer(THRU_MESSAGES, {app, nullptr, 0, dialog, message, wParam});
}

extern "C" BOOL PROCDS(AppBlock* app, LPCSTR program, WORD playSlot, HWND dialog, UINT message,
                       WPARAM wParam) {
    return answer(SLOT_MESSAGES, {app, program, playSlot, dialog, message, wParam});
}
