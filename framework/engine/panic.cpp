#include "framework/engine/panic.h"

#include "framework/engine/core_internal.h"
#include "framework/engine/message_table.h"

#include "framework/engine/player.h"
#include "framework/engine/player_imports.h"
#include "ports/zymport.h"

#include <win16/gdi.h>
#include <win16/message_params.h>
#include <win16/mmsystem.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

constexpr BYTE CC_ALL_SOUND_OFF = 120;
constexpr BYTE CC_RESET_CONTROLLERS = 121;
constexpr BYTE CC_RPN_LSB = 100;
constexpr UINT IDS_PORT_NOT_REOPENED = 1104;
constexpr UINT PANIC_TIMER = 1;
constexpr DWORD PANIC_SHOWN_MS = 500;

static WORD send_controller(MidiOutRecord* port, BYTE channel, BYTE controller) {
    const MidiEvent event{MIDIEVENT_IMMEDIATE, static_cast<BYTE>(0xB0 | channel), controller, 0, 0};
    return MIDIOUT(port, &event);
}

static void set_meter(HWND dialog, WORD position) {
    SendDlgItemMessage(dialog, PANIC_METER, MTR_SETPOS, position, 0);
    UpdateWindow(GetDlgItem(dialog, PANIC_METER));
}

extern "C" WORD RESETPORTS(AppBlock* app, WORD kind, HWND dialog, WORD* progress) {
    DllBlock* block = app->dllBlock;
    const WORD count = block->seqPortCount <= SEQ_MAX_PORTS ? block->seqPortCount : SEQ_MAX_PORTS;
    for (WORD k = 0; k < count; ++k) {
        MidiOutRecord* port = block->seqPorts[k];
        // A device that could not be opened again is skipped; the meter
        // still counts its channels.
        const bool missing = !port && block->portsOpen;
        for (BYTE channel = 0; channel < 16; ++channel) {
            if (kind == RESET_SILENCE && !missing) {
                send_controller(port, channel, CC_ALL_SOUND_OFF);
                send_controller(port, channel, CC_RESET_CONTROLLERS);
            }
            if ((kind == RESET_SILENCE || kind == RESET_RPN) && !missing) {
                const WORD result = send_controller(port, channel, CC_RPN_LSB);
                if (result != 0 && kind != RESET_SILENCE) {
                    SHOWPORTERROR(result);
                    return 0;
                }
            }
            if (dialog) {
                ++*progress;
                set_meter(dialog, *progress);
            }
        }
    }
    return 1;
}

// Opens the sequence's ports again, keeping those that open; each device
// that does not is named in a box of its own, and the others play on.
static void reopen_ports(DllBlock* block) {
    for (WORD& error : g_core.openErrors) {
        error = 0;
    }
    g_core.keepOpenedPorts = true;
    OPENOUTPORTS(block);
    g_core.keepOpenedPorts = false;
    const WORD count = block->seqPortCount <= SEQ_MAX_PORTS ? block->seqPortCount : SEQ_MAX_PORTS;
    for (WORD k = 0; k < count; ++k) {
        const WORD error = g_core.openErrors[k];
        if (!error) {
            continue;
        }
        char reason[128];
        if (midiOutGetErrorText(error, reason, sizeof reason) != MMSYSERR_NOERROR) {
            wsprintf(reason, "error %i", static_cast<int16_t>(error));
        }
        _DLLWRITEMSG("MIDI Configuration Error", block->hInstance, DLLMSG_ERROR,
                     IDS_PORT_NOT_REOPENED, block->seqTracks[k].portName, reason);
    }
}

static void run_panic(WORD* meterMax, WORD* brush, HWND dialog, AppBlock* app) {
    DllBlock* block = app->dllBlock;
    WORD progress = 0;
    set_meter(dialog, 0);
    *meterMax = static_cast<WORD>(block->seqPortCount * 16 + 8);
    SendDlgItemMessage(dialog, PANIC_METER, MTR_SETRANGE, *meterMax, 0);
    *brush = static_cast<WORD>(CreateSolidBrush(RGB(255, 0, 0)));
    UICENTERDIALOG(dialog);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);

    const bool thruWasOn = block->thruOn != 0;
    const bool localWasOn = block->localOn != 0;
    // A paused song is rewound too: its queues go with the ports closed
    // below, so resuming it could only skip what they held.
    if (block->playing || block->paused) {
        PROCESSREWIND(app);
    }
    if (thruWasOn) {
        PROCESSTOGGLETHRU(block, app->hwndToolbar);
    }
    set_meter(dialog, 1);
    if (localWasOn) {
        SendMessage(app->hwndMain, WM_COMMAND, IDM_LOCAL, 0);
    }
    set_meter(dialog, 2);
    CLOSEOUTPORTS(block);
    set_meter(dialog, 3);
    reopen_ports(block);
    progress = 4;
    set_meter(dialog, progress);
    RESETPORTS(app, RESET_SILENCE, dialog, &progress);
    set_meter(dialog, progress++);
    if (thruWasOn) {
        PROCESSTOGGLETHRU(block, app->hwndToolbar);
    }
    set_meter(dialog, progress++);
    if (localWasOn) {
        SendMessage(app->hwndMain, WM_COMMAND, IDM_LOCAL, 0);
    }
    set_meter(dialog, progress++);
    player_update_transport(app);
    set_meter(dialog, *meterMax);
}

namespace {

// One message to the panic dialog, with what the caller keeps for it.
struct PanicMessage {
    WORD* meterMax;
    WORD* brush;
    HWND dialog;
    LPARAM lParam;
    AppBlock* app;
};

WORD on_init_dialog(const PanicMessage& m) {
    const DWORD shown = GetTickCount();
    run_panic(m.meterMax, m.brush, m.dialog, m.app);
    // The whole reset takes a few milliseconds: the full meter stays up
    // long enough to be read, then the dialog closes itself.
    const DWORD spent = GetTickCount() - shown;
    if (spent >= PANIC_SHOWN_MS ||
        !SetTimer(m.dialog, PANIC_TIMER, static_cast<UINT>(PANIC_SHOWN_MS - spent), nullptr)) {
        EndDialog(m.dialog, 1);
    }
    return 1;
}

WORD on_timer(const PanicMessage& m) {
    KillTimer(m.dialog, PANIC_TIMER);
    EndDialog(m.dialog, 1);
    return 1;
}

WORD on_ctlcolor(const PanicMessage& m) {
    return win16::crack_ctlcolor(0, m.lParam).kind == CTLCOLOR_METER ? *m.brush : 0;
}

WORD on_nc_destroy(const PanicMessage& m) {
    if (*m.brush) {
        DeleteObject(HBRUSH(*m.brush));
        *m.brush = 0;
    }
    return 0;
}

constexpr HandlerRow<WORD (*)(const PanicMessage&)> PANIC_MESSAGES[] = {
    {WM_INITDIALOG, on_init_dialog},
    {WM_TIMER, on_timer},
    {WM_CTLCOLOR, on_ctlcolor},
    {WM_NCDESTROY, on_nc_destroy},
};

} // namespace

extern "C" WORD PROCPANICDLGBOX(WORD* meterMax, WORD* brush, HWND dialog, UINT message,
                                LPARAM lParam, AppBlock* app) {
    const auto* row = find_message(PANIC_MESSAGES, message);
    return row ? row->handler({meterMax, brush, dialog, lParam, app}) : 0;
}
