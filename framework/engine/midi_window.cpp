// The hidden MIDI window and the operations that run on the MIDI objects.
//
// Every report of the port library comes to the hidden window, which
// INITDLL creates in the host task; the task's message loop dispatches
// them, whatever client is active. The three task operations run in the
// host task too (clients ask for them by SendMessage), so the port handles
// belong to the task that outlives the clients.
#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"
#include "framework/engine/player.h"
#include "framework/engine/player_imports.h"
#include "ports/zymport.h"

#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

namespace {

constexpr BYTE LOCAL_CONTROL = 122;
constexpr BYTE CONTROL_CHANGE = 0xB0;

LRESULT on_input_data(DllBlock* block, LPARAM lParam) {
    auto* input = reinterpret_cast<MidiInRecord*>(lParam);
    MidiOutRecord* thru =
        block->thruOutIndex < SEQ_MAX_PORTS ? block->seqPorts[block->thruOutIndex] : nullptr;
    while (MidiEvent* received = MIDIIN(input)) {
        MidiEvent event = *received;
        event.delta = MIDIEVENT_IMMEDIATE;
        // A refused event (no port there, or a full queue) is dropped: thru
        // is live playing, late notes are worse than missing ones.
        MIDIOUT(thru, &event);
    }
    return 0;
}

LRESULT on_refill(DllBlock* block, LPARAM lParam) {
    mff_refill(block, reinterpret_cast<MidiOutRecord*>(lParam));
    return 0;
}

LRESULT on_sync_done(DllBlock* block, LPARAM lParam) {
    mff_song_end(block, reinterpret_cast<SyncRecord*>(lParam));
    return 0;
}

struct MidiMessageRow {
    UINT message;
    LRESULT (*handler)(DllBlock*, LPARAM);
};

constexpr MidiMessageRow MIDI_MESSAGES[] = {
    {MM_MIM_DATA, on_input_data},
    {WM_PORT_REFILL, on_refill},
    {WM_SYNC_DONE, on_sync_done},
};

} // namespace

extern "C" {

LRESULT ZYMMIDIPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MidiMessageRow& row : MIDI_MESSAGES) {
        if (row.message == message) {
            return row.handler(g_core.block, lParam);
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

DWORD TASKOPENOUT() {
    DllBlock* block = g_core.block;
    if (block->seqPortCount == 0) {
        block->portsOpen = 1;
        return 0;
    }
    DWORD firstError = 0;
    bool anyOpen = false;
    for (WORD k = 0; k < block->seqPortCount; ++k) {
        const WORD error =
            OPENMIDIOUT(&block->seqPorts[k], block->hwndMidi,
                        static_cast<WORD>(block->seqDevices[k]), block->hSync, OUTPORT_OPTIONS);
        if (g_core.keepOpenedPorts && k < SEQ_MAX_PORTS) {
            // The ports that open play on without the one that did not.
            g_core.openErrors[k] = error;
            if (error) {
                block->seqPorts[k] = nullptr;
                if (!firstError) {
                    firstError =
                        static_cast<DWORD>(static_cast<int32_t>(static_cast<int16_t>(error)));
                }
                continue;
            }
            anyOpen = true;
        } else if (error) {
            for (WORD j = 0; j < k; ++j) {
                if (block->seqPorts[j]) {
                    CLOSEMIDIOUT(&block->seqPorts[j]);
                }
            }
            return static_cast<DWORD>(static_cast<int32_t>(static_cast<int16_t>(error)));
        }
        block->seqPorts[k]->clientData = &block->seqTracks[k];
    }
    if (g_core.keepOpenedPorts && !anyOpen) {
        return firstError;
    }
    block->portsOpen = 1;
    return firstError;
}

DWORD TASKCLOSEOUT() {
    DllBlock* block = g_core.block;
    for (WORD k = 0; k < block->seqPortCount; ++k) {
        FLUSHMIDIOUT(block->seqPorts[k]);
        CLOSEMIDIOUT(&block->seqPorts[k]);
    }
    block->portsOpen = 0;
    return 1;
}

DWORD TASKTOGGLETHRU() {
    DllBlock* block = g_core.block;
    if (block->thruOn) {
        if (const WORD error = STOPMIDIIN(block->hThruIn)) {
            return error;
        }
        if (const WORD error = CLOSEMIDIIN(&block->hThruIn)) {
            return error;
        }
        block->thruOn = 0;
        return 0;
    }
    if (const WORD error = OPENMIDIIN(&block->hThruIn, block->hwndMidi, block->thruInDevice,
                                      nullptr, THRUIN_OPTIONS)) {
        return error;
    }
    if (const WORD error = STARTMIDIIN(block->hThruIn)) {
        // The input stays closed unless thru is really on.
        CLOSEMIDIIN(&block->hThruIn);
        return error;
    }
    block->thruOn = 1;
    return 0;
}

DWORD PROCESSTOGGLELOCAL(DllBlock* block, HWND toolbar) {
    MidiEvent event{MIDIEVENT_IMMEDIATE, 0, LOCAL_CONTROL,
                    static_cast<BYTE>(block->localOn ? 0 : 127), 0};
    for (WORD k = 0; k < block->seqPortCount; ++k) {
        // A position whose device could not be opened again has nothing
        // to switch; the panic told the user of it.
        if (block->portsOpen && !block->seqPorts[k]) {
            continue;
        }
        for (BYTE channel = 0; channel < 16; ++channel) {
            event.status = static_cast<BYTE>(CONTROL_CHANGE + channel);
            if (const WORD error = MIDIOUT(block->seqPorts[k], &event)) {
                SHOWPORTERROR(error);
                return 0;
            }
        }
    }
    block->localOn = !block->localOn;
    if (toolbar) {
        SendMessage(toolbar, TBM_CHECKBUTTON, IDM_LOCAL, block->localOn);
    }
    return 1;
}

WORD SENDSYSEXBYTES(AppBlock* app, const BYTE* bytes, DWORD count) {
    DllBlock* block = app->dllBlock;
    MidiEvent event{0, MIDIEVENT_SYSEX, 0, 0, 0};
    if (block->playing) {
        PAUSESYNC(block->hSync, 0);
    }
    MidiOutRecord* port =
        app->outSeqIndex < SEQ_MAX_PORTS ? block->seqPorts[app->outSeqIndex] : nullptr;
    WORD errors = 0;
    for (DWORD i = 0; i < count; ++i) {
        event.data1 = bytes[i];
        errors = static_cast<WORD>(errors + MIDIOUT(port, &event));
    }
    if (block->playing) {
        RESTARTSYNC(block->hSync);
    }
    if (errors) {
        SHOWPORTERROR(errors);
        return 0;
    }
    return 1;
}

void SHOWPORTERROR(WORD code) {
    char text[64];
    wsprintf(text, "Error #%i - 4 means single-client driver", static_cast<int16_t>(code));
    framework_message_box(text, "MIDI Configuration Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

} // extern "C"
