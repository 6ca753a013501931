// MIDI output ports: filtering, sending at once or through the event ring,
// note tracking and silencing, and the assembly of sysex bytes into device
// buffers that leave as long messages from the port's hidden window.
#include "ports/port_internal.h"
#include "ports/port_sysex.h"

#include <win16/user.h>

// dwUser of an output buffer: where it is. A WM_PORT_SENDLONG sends only a
// buffer of the port that is posted and not yet sent, so a message that
// names a buffer released since, or one being filled again, sends nothing.
constexpr DWORD SYSEX_FILLING = 0; // free, perhaps partly filled
constexpr DWORD SYSEX_POSTED = 1;  // complete, waiting for the hidden window
constexpr DWORD SYSEX_SENT = 2;    // with the device until MOM_DONE

static SyncRecord* port_sync(MidiOutRecord* port) {
    return port->syncRecord.load(std::memory_order_acquire);
}

void port_out_send_short(MidiOutRecord* port, DWORD message) {
    midiOutShortMsg(port->hMidiOut, message);
    port_track_note(port->noteTable, message);
}

// ---- sysex buffers -------------------------------------------------------------

static MIDIHDR* create_out_buffer(MidiOutRecord* port) {
    MIDIHDR* header = port_alloc_sysex_buffer(port->sysexSize);
    if (!header) {
        return nullptr;
    }
    if (midiOutPrepareHeader(port->hMidiOut, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
        port_free_sysex_buffer(header);
        return nullptr;
    }
    return header;
}

// Allocates the NULL-terminated list and as many of `count` buffers as can
// be made. False when the list itself cannot be had.
static bool sysex_on(MidiOutRecord* port, WORD count) {
    auto* list = static_cast<MIDIHDR**>(port_alloc(PORTMEM_LIST, (count + 1u) * sizeof(MIDIHDR*)));
    if (!list) {
        return false;
    }
    WORD made = 0;
    while (made < count) {
        MIDIHDR* header = create_out_buffer(port);
        if (!header) {
            break;
        }
        list[made++] = header;
    }
    port->sysexHeaders = list;
    port->sysexFill = 0;
    port->sysexTotal = made;
    port->sysexFree.store(made);
    return true;
}

// Releases every buffer. The device has been reset, so every buffer that was
// with it has come back; the ones completed but not yet sent never will,
// and the clock stops counting them as outstanding.
static void sysex_release(MidiOutRecord* port) {
    MIDIHDR** list = port->sysexHeaders;
    if (!list) {
        return;
    }
    port_wait_callbacks(port);
    const WORD outstanding = static_cast<WORD>(port->sysexTotal - port->sysexFree.load());
    if (SyncRecord* sync = port_sync(port); sync && outstanding) {
        sync->pendingSysex.fetch_sub(outstanding);
    }
    for (MIDIHDR** entry = list; *entry; ++entry) {
        MIDIHDR* header = *entry;
        port_sysex_rewind(header);
        midiOutUnprepareHeader(port->hMidiOut, header, sizeof(MIDIHDR));
        port_free_sysex_buffer(header);
    }
    FREEGLOBALMEM(list);
    port->sysexHeaders = nullptr;
    port->sysexFill = 0;
    port->sysexTotal = 0;
    port->sysexFree.store(0);
    port->flags.fetch_and(~PORTFLAG_SYSEX_OUT);
}

void port_out_sysex_byte(MidiOutRecord* port, BYTE byte) {
    MIDIHDR** list = port->sysexHeaders;
    if (!list || !list[port->sysexFill] || port->sysexFree.load(std::memory_order_acquire) == 0) {
        return;
    }
    MIDIHDR* header = list[port->sysexFill];
    if (header->dwUser != SYSEX_FILLING) {
        return;
    }
    if (!port_sysex_store(header, byte)) {
        return;
    }
    header->dwUser = SYSEX_POSTED;
    port->sysexFill = list[port->sysexFill + 1] ? static_cast<WORD>(port->sysexFill + 1) : 0;
    port->sysexFree.fetch_sub(1);
    port->flags.fetch_or(PORTFLAG_SYSEX_OUT);
    if (SyncRecord* sync = port_sync(port)) {
        sync->pendingSysex.fetch_add(1);
    }
    // The device gets the buffer from the hidden window's task: long
    // messages are never handed over at interrupt time.
    PostMessage(port->hwndHidden, WM_PORT_SENDLONG, 0, reinterpret_cast<LPARAM>(header));
}

// The half-filled buffer of a message that will never be finished.
static void sysex_drop_partial(MidiOutRecord* port) {
    if (port->sysexHeaders && port->sysexHeaders[port->sysexFill] &&
        port->sysexHeaders[port->sysexFill]->dwUser == SYSEX_FILLING) {
        port_sysex_rewind(port->sysexHeaders[port->sysexFill]);
    }
}

static bool header_of_port(MidiOutRecord* port, const MIDIHDR* header) {
    if (!port->sysexHeaders) {
        return false;
    }
    for (MIDIHDR** entry = port->sysexHeaders; *entry; ++entry) {
        if (*entry == header) {
            return true;
        }
    }
    return false;
}

static MidiOutRecord* port_of_hidden_window(HWND hwnd) {
    for (MidiOutRecord* port = g_openOutputs; port; port = port->nextOpen) {
        if (port->hwndHidden == hwnd) {
            return port;
        }
    }
    return nullptr;
}

static void send_long(HWND hwnd, LPARAM lParam) {
    auto* header = reinterpret_cast<MIDIHDR*>(lParam);
    MidiOutRecord* port = port_of_hidden_window(hwnd);
    if (!port || !header_of_port(port, header) || header->dwUser != SYSEX_POSTED) {
        return;
    }
    header->dwUser = SYSEX_SENT;
    // The device gets exactly the bytes stored, from the start of the data.
    header->lpData -= header->dwBytesRecorded;
    header->dwBufferLength = header->dwBytesRecorded;
    midiOutLongMsg(port->hMidiOut, header, sizeof(MIDIHDR));
}

extern "C" LRESULT MIDIOUTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PORT_SENDLONG) {
        send_long(hwnd, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

extern "C" void MIDIOUTCALLBACK(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                DWORD_PTR) {
    auto* port = reinterpret_cast<MidiOutRecord*>(instance);
    auto* header = reinterpret_cast<MIDIHDR*>(param1);
    if (message != MOM_DONE || !port || !header) {
        return;
    }
    CallbackScope<MidiOutRecord> scope(port);
    header->dwFlags &= ~static_cast<DWORD>(MHDR_DONE);
    header->dwBytesRecorded = 0;
    header->dwBufferLength = port->sysexSize;
    header->dwUser = SYSEX_FILLING;
    if (SyncRecord* sync = port_sync(port)) {
        sync->pendingSysex.fetch_sub(1);
    }
    const WORD total = port->sysexTotal;
    if (static_cast<WORD>(port->sysexFree.fetch_add(1) + 1) == total) {
        port->flags.fetch_and(~PORTFLAG_SYSEX_OUT);
        // A buffer completed between the count and the flag keeps it set.
        if (port->sysexFree.load() < total) {
            port->flags.fetch_or(PORTFLAG_SYSEX_OUT);
        }
    }
}

// ---- queue and silencing ----------------------------------------------------------

void port_out_flush(MidiOutRecord* port) {
    port->queueCount.store(0);
    port->queueWrite.store(0);
    port->queueRead.store(0);
    sysex_drop_partial(port);
}

WORD port_out_silence(MidiOutRecord* port) {
    for (WORD key = 0; key < 128; ++key) {
        const WORD channels = port->noteTable[key].exchange(0, std::memory_order_relaxed);
        for (WORD channel = 0; channel < 16; ++channel) {
            if (channels & (1u << channel)) {
                midiOutShortMsg(port->hMidiOut, 0x90u | channel | (DWORD{key} << 8));
            }
        }
    }
    return midiOutReset(port->hMidiOut);
}

// Sends what is in the ring, in order, when no clock times it.
static void drain_untimed(MidiOutRecord* port) {
    while (port->queueCount.load(std::memory_order_acquire) > 0) {
        const WORD read = port->queueRead.load(std::memory_order_relaxed);
        const MidiEvent event = port->queue[read];
        port->queueRead.store(port_ring_next(read, port->queueCapacity), std::memory_order_release);
        port->queueCount.fetch_sub(1);
        if (event.status != MIDIEVENT_TEMPO && event.status != MIDIEVENT_SYSEX) {
            port_out_send_short(port, port_short_message(event));
        }
    }
}

// ---- exported operations --------------------------------------------------------------

extern "C" WORD OPENMIDIOUT(MidiOutRecord** variable, HWND hwndClient, WORD deviceId,
                            SyncRecord* sync, DWORD flags) {
    if (!variable) {
        return MMSYSERR_INVALPARAM;
    }
    if (*variable && !port_block_alive(*variable)) {
        *variable = nullptr;
        return PORTERR_REFUSED;
    }
    if (deviceId >= midiOutGetNumDevs() && deviceId != PORT_DEVICE_MAPPER) {
        return MMSYSERR_BADDEVICEID;
    }
    auto* port = port_alloc_record<MidiOutRecord>();
    *variable = port;
    if (!port) {
        return MMSYSERR_NOMEM;
    }
    port->hwndClient = hwndClient;
    port->deviceId = deviceId;
    const MMRESULT opened =
        midiOutOpen(&port->hMidiOut, deviceId == PORT_DEVICE_MAPPER ? MIDI_MAPPER : deviceId,
                    reinterpret_cast<DWORD_PTR>(&MIDIOUTCALLBACK),
                    reinterpret_cast<DWORD_PTR>(port), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        *variable = nullptr;
        port_free_record(port);
        return opened;
    }
    port->sysexSize = static_cast<WORD>(port_size_from_code(flags, PORTFLAG_SYSEX_SIZE_SHIFT));
    port->queueCapacity = static_cast<WORD>(port_size_from_code(flags, PORTFLAG_QUEUE_SIZE_SHIFT));
    port->queue = static_cast<MidiEvent*>(
        port_alloc(PORTMEM_RECORD, (port->queueCapacity + 1u) * sizeof(MidiEvent)));
    if (!port->queue) {
        midiOutClose(port->hMidiOut);
        *variable = nullptr;
        port_free_record(port);
        return MMSYSERR_NOMEM;
    }
    flags &= PORTFLAG_CALLER_MASK;
    port->flags.store(flags);
    port->filters.store((flags & PORTFLAG_SYSEX) ? FILTER_INITIAL_OUTPUT
                                                 : FILTER_INITIAL_OUTPUT | FILTER_SYSEX);

    port->syncRecord.store(sync);
    if (sync) {
        sync_lock(sync);
        // A port the clock's list cannot take stays open with its clock, but
        // the clock does not dispatch its ring.
        sync_add_output(sync, port);
        sync_unlock(sync);
    }

    if (flags & PORTFLAG_SYSEX) {
        const WORD count = static_cast<WORD>(flags & PORTFLAG_SYSEX_COUNT_MASK);
        if (!sysex_on(port, count) || port->sysexTotal == 0) {
            if (port->sysexHeaders) {
                FREEGLOBALMEM(port->sysexHeaders);
                port->sysexHeaders = nullptr;
            }
            port->flags.fetch_and(~PORTFLAG_SYSEX);
            port->filters.fetch_or(FILTER_SYSEX);
        }
    }

    port->hwndHidden = port_create_hidden_window(PORT_OUT_CLASS);
    port->nextOpen = g_openOutputs;
    g_openOutputs = port;
    return MMSYSERR_NOERROR;
}

extern "C" WORD MIDIOUT(MidiOutRecord* port, const MidiEvent* event) {
    if (!port || !event) {
        return PORTERR_REFUSED;
    }
    if (port_is_filtered(port->filters.load(), event->status)) {
        return MMSYSERR_NOERROR;
    }
    if (event->delta == MIDIEVENT_IMMEDIATE) {
        if (event->status != MIDIEVENT_SYSEX && event->status != MIDIEVENT_TEMPO) {
            port_out_send_short(port, port_short_message(*event));
        }
        return MMSYSERR_NOERROR;
    }
    SyncRecord* sync = port_sync(port);
    if (event->status == MIDIEVENT_SYSEX) {
        if (port->sysexFree.load(std::memory_order_acquire) == 0) {
            return PORTERR_REFUSED;
        }
        const bool armed = sync && (sync->syncState.load() & SYNC_ARMED);
        if ((port->flags.load() & PORTFLAG_SYSEX) && !armed) {
            port_out_sysex_byte(port, event->data1);
            return MMSYSERR_NOERROR;
        }
    }
    if (port->queueCount.load(std::memory_order_acquire) >= port->queueCapacity) {
        return PORTERR_REFUSED;
    }
    const WORD write = port->queueWrite.load(std::memory_order_relaxed);
    port->queue[write] = *event;
    port->queueWrite.store(port_ring_next(write, port->queueCapacity), std::memory_order_relaxed);
    // The count is what the clock looks at: raise it after the slot is
    // written, so the slot is complete when the clock sees it.
    port->queueCount.fetch_add(1, std::memory_order_release);
    if (!sync) {
        drain_untimed(port);
    }
    return MMSYSERR_NOERROR;
}

extern "C" void FLUSHMIDIOUT(MidiOutRecord* port) {
    if (!port) {
        return;
    }
    SyncRecord* sync = port_sync(port);
    if (sync) {
        sync_lock(sync);
    }
    port_out_flush(port);
    if (sync) {
        sync_unlock(sync);
    }
}

extern "C" WORD RESETMIDIOUT(MidiOutRecord* port) {
    if (!port) {
        return MMSYSERR_ERROR;
    }
    FLUSHMIDIOUT(port);
    return port_out_silence(port);
}

extern "C" void SETMIDIOUTFILTERS(MidiOutRecord* port, DWORD mask) {
    if (!port) {
        return;
    }
    port->filters.store(mask);
    const bool on = (port->flags.load() & PORTFLAG_SYSEX) != 0;
    SyncRecord* sync = port_sync(port);
    if ((mask & FILTER_SYSEX) && on) {
        if (sync) {
            sync_lock(sync);
        }
        port->flags.fetch_and(~PORTFLAG_SYSEX);
        midiOutReset(port->hMidiOut);
        sysex_release(port);
        if (sync) {
            sync_unlock(sync);
        }
    } else if (!(mask & FILTER_SYSEX) && !on) {
        DWORD flags = port->flags.load() | PORTFLAG_SYSEX;
        if ((flags & PORTFLAG_SYSEX_COUNT_MASK) == 0) {
            flags |= 32;
        }
        port->flags.store(flags);
        if (sync) {
            sync_lock(sync);
        }
        const bool made = sysex_on(port, static_cast<WORD>(flags & PORTFLAG_SYSEX_COUNT_MASK));
        if (sync) {
            sync_unlock(sync);
        }
        if (!made) {
            port->flags.fetch_and(~PORTFLAG_SYSEX);
            port->filters.fetch_or(FILTER_SYSEX);
        }
    }
}

extern "C" DWORD GETMIDIOUTFILTERS(MidiOutRecord* port) {
    return port ? port->filters.load() : 0;
}

extern "C" WORD CLOSEMIDIOUT(MidiOutRecord** variable) {
    if (!variable || !*variable) {
        return MMSYSERR_NOERROR;
    }
    MidiOutRecord* port = *variable;
    WORD result = RESETMIDIOUT(port);
    SyncRecord* sync = port_sync(port);
    if (sync) {
        sync_lock(sync);
    }
    if (port->flags.load() & PORTFLAG_SYSEX) {
        port->flags.fetch_and(~PORTFLAG_SYSEX);
        sysex_release(port);
    }
    if (sync) {
        sync_unlock(sync);
    }
    result = static_cast<WORD>(result + midiOutClose(port->hMidiOut));
    port_wait_callbacks(port);
    if (sync) {
        sync_lock(sync);
        sync_remove_output(sync, port);
        sync_unlock(sync);
    }
    if (port->hwndHidden) {
        DestroyWindow(port->hwndHidden);
    }
    for (MidiOutRecord** link = &g_openOutputs; *link; link = &(*link)->nextOpen) {
        if (*link == port) {
            *link = port->nextOpen;
            break;
        }
    }
    FREEGLOBALMEM(port->queue);
    port_free_record(port);
    *variable = nullptr;
    return result;
}
