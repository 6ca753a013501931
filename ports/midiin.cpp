// MIDI input ports: the device callback filters, stamps and rings each
// message and collects sysex in device buffers; MIDIIN hands both out, one
// event at a time, sysex bytes first.
#include "ports/port_internal.h"
#include "ports/port_sysex.h"

#include <win16/user.h>

static SyncRecord* port_sync(MidiInRecord* port) {
    return port->syncRecord.load(std::memory_order_acquire);
}

// ---- the event ring's producers --------------------------------------------
// The device callback and SETTEMPO both add to the event ring. Each holds
// the writing flag for the few instructions of one store, so the write
// index keeps one writer at a time; neither ever waits on task code.

static void ring_lock(MidiInRecord* port) {
    while (port->writing.exchange(true, std::memory_order_acquire)) {
        std::this_thread::yield();
    }
}

static void ring_unlock(MidiInRecord* port) {
    port->writing.store(false, std::memory_order_release);
}

// Delta ticks since the previous timed event; the new position becomes the
// reference for the next one. Called with the ring held.
static DWORD clock_delta(MidiInRecord* port, SyncRecord* sync, DWORD back) {
    const DWORD position = sync->position.load(std::memory_order_relaxed);
    const DWORD delta = position - port->lastTime;
    // A message cannot have begun before the event stamped ahead of it.
    back = back < delta ? back : delta;
    port->lastTime = position - back;
    return delta - back;
}

// Adds one event; false when the ring is full. A full ring keeps what waits
// in it and loses the new event (counted in lostEvents): the reader alone
// moves the read index, and the events it has not read are older and
// already announced.
static bool ring_put(MidiInRecord* port, DWORD time, DWORD message) {
    const WORD write = port->queueWrite.load(std::memory_order_relaxed);
    const WORD next = port_ring_next(write, port->queueCapacity);
    if (next == port->queueRead.load(std::memory_order_acquire)) {
        port->lostEvents.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    MidiEvent& slot = port->queue[write];
    slot.delta = time;
    slot.status = static_cast<BYTE>(message & 0xFF);
    slot.data1 = static_cast<BYTE>((message >> 8) & 0xFF);
    slot.data2 = static_cast<BYTE>((message >> 16) & 0xFF);
    slot.data3 = static_cast<BYTE>((message >> 24) & 0xFF);
    port->queueWrite.store(next, std::memory_order_release);
    return true;
}

void port_in_record_tempo(MidiInRecord* port, SyncRecord* sync, DWORD microseconds) {
    ring_lock(port);
    const DWORD time = clock_delta(port, sync, 0);
    const DWORD message = ((microseconds >> 16) & 0xFF) << 8 | ((microseconds >> 8) & 0xFF) << 16 |
                          (microseconds & 0xFF) << 24;
    const bool added = ring_put(port, time, message);
    ring_unlock(port);
    if (added) {
        PostMessage(port->hwndClient, MM_MIM_DATA, 0, reinterpret_cast<LPARAM>(port));
    }
}

// ---- sysex buffers -----------------------------------------------------------

static MIDIHDR* create_in_buffer(MidiInRecord* port) {
    MIDIHDR* header = port_alloc_sysex_buffer(port->sysexSize);
    if (!header) {
        return nullptr;
    }
    if (midiInPrepareHeader(port->hMidiIn, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
        port_free_sysex_buffer(header);
        return nullptr;
    }
    if (midiInAddBuffer(port->hMidiIn, header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
        midiInUnprepareHeader(port->hMidiIn, header, sizeof(MIDIHDR));
        port_free_sysex_buffer(header);
        return nullptr;
    }
    return header;
}

// False when the ring itself cannot be had.
static bool sysex_on(MidiInRecord* port, WORD count) {
    port->sysexReadPos = 0;
    port->ringRead.store(0);
    port->ringWrite.store(0);
    port->sysexWaiting.store(0);
    auto* ring = static_cast<MIDIHDR**>(port_alloc(PORTMEM_LIST, (count + 1u) * sizeof(MIDIHDR*)));
    if (!ring) {
        port->sysexCount = 0;
        return false;
    }
    WORD made = 0;
    // The callback may see a buffer come back as soon as it is added: the
    // ring and its size are in place first.
    port->sysexRing = ring;
    port->sysexCount = count;
    while (made < count) {
        MIDIHDR* header = create_in_buffer(port);
        if (!header) {
            break;
        }
        ring[made++] = header;
    }
    port->sysexCount = made;
    return true;
}

// Called with sysex already off (flag bit 16 clear) and the device reset,
// so every buffer is back and the callback stores no more of them.
static void sysex_release(MidiInRecord* port) {
    MIDIHDR** ring = port->sysexRing;
    if (!ring) {
        return;
    }
    port_wait_callbacks(port);
    for (WORD i = 0; i < port->sysexCount; ++i) {
        midiInUnprepareHeader(port->hMidiIn, ring[i], sizeof(MIDIHDR));
        port_free_sysex_buffer(ring[i]);
    }
    FREEGLOBALMEM(ring);
    port->sysexRing = nullptr;
    port->sysexCount = 0;
    port->sysexReadPos = 0;
    port->ringRead.store(0);
    port->ringWrite.store(0);
    port->sysexWaiting.store(0);
}

// ---- the device callback ----------------------------------------------------------

static void receive_short(MidiInRecord* port, DWORD message, DWORD timestamp) {
    const BYTE status = static_cast<BYTE>(message & 0xFF);
    if (port_is_filtered(port->filters.load(std::memory_order_relaxed), status)) {
        return;
    }
    SyncRecord* sync = port_sync(port);
    if (sync && (port->flags.load(std::memory_order_relaxed) & PORTFLAG_SYNC) &&
        (status == 0xFA || status == 0xFB || status == 0xFC)) {
        const WORD state = sync->syncState.load();
        if (sync->mode == SYNCMODE_FOLLOW_TRANSPORT && (state & SYNC_ARMED)) {
            if (status == 0xFC) {
                sync->syncState.fetch_and(static_cast<WORD>(~SYNC_RUNNING));
            } else {
                sync->syncState.fetch_or(SYNC_RUNNING);
            }
            return;
        }
    }
    ring_lock(port);
    const DWORD time = sync ? clock_delta(port, sync, 0) : timestamp;
    const bool added = ring_put(port, time, message);
    ring_unlock(port);
    if (added) {
        PostMessage(port->hwndClient, MM_MIM_DATA, 0, reinterpret_cast<LPARAM>(port));
    }
}

static void receive_long(MidiInRecord* port, MIDIHDR* header) {
    if (!(port->flags.load() & PORTFLAG_SYSEX) || !port->sysexRing) {
        return;
    }
    const WORD write = port->ringWrite.load(std::memory_order_relaxed);
    port->sysexRing[write] = header;
    if (header->dwBytesRecorded > 0 && static_cast<BYTE>(header->lpData[0]) == 0xF0) {
        SyncRecord* sync = port_sync(port);
        if (!sync) {
            header->dwUser = timeGetTime();
        } else {
            // Stamped with when the message began: its bytes took 320
            // microseconds each on the cable before the buffer came back.
            const DWORD back = sync_transmission_ticks(
                header->dwBytesRecorded, sync->resolution.load(std::memory_order_relaxed),
                sync->tempo.load(std::memory_order_relaxed));
            ring_lock(port);
            header->dwUser = clock_delta(port, sync, back);
            ring_unlock(port);
        }
    } else {
        header->dwUser = 0;
    }
    port->ringWrite.store(port->sysexCount ? port_ring_next(write, port->sysexCount - 1) : 0,
                          std::memory_order_release);
    // Each buffer is in the ring once, so the count tells a ring of waiting
    // buffers from an empty one even when the indexes meet.
    port->sysexWaiting.fetch_add(1, std::memory_order_release);
    if (header->dwBytesRecorded > 0) {
        PostMessage(port->hwndClient, MM_MIM_DATA, 0, reinterpret_cast<LPARAM>(port));
    }
}

namespace {

void on_short_data(MidiInRecord* port, DWORD_PTR param1, DWORD_PTR param2) {
    receive_short(port, static_cast<DWORD>(param1), static_cast<DWORD>(param2));
}

// A sysex buffer comes back whole or cut off by an error alike.
void on_long_data(MidiInRecord* port, DWORD_PTR param1, DWORD_PTR) {
    if (param1) {
        receive_long(port, reinterpret_cast<MIDIHDR*>(param1));
    }
}

struct InputCallbackRow {
    UINT message;
    void (*handler)(MidiInRecord* port, DWORD_PTR param1, DWORD_PTR param2);
};

constexpr InputCallbackRow kInputCallbacks[] = {
    {MIM_DATA, on_short_data},
    {MIM_LONGDATA, on_long_data},
    {MIM_LONGERROR, on_long_data},
};

} // namespace

extern "C" void MIDIINCALLBACK(HANDLE, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                               DWORD_PTR param2) {
    auto* port = reinterpret_cast<MidiInRecord*>(instance);
    if (!port) {
        return;
    }
    CallbackScope<MidiInRecord> scope(port);
    for (const InputCallbackRow& row : kInputCallbacks) {
        if (row.message == message) {
            row.handler(port, param1, param2);
            return;
        }
    }
}

extern "C" LRESULT MIDIINPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// ---- exported operations ---------------------------------------------------------

static void unlink_input(MidiInRecord* port) {
    for (MidiInRecord** link = &g_openInputs; *link; link = &(*link)->nextOpen) {
        if (*link == port) {
            *link = port->nextOpen;
            break;
        }
    }
    if (SyncRecord* sync = port_sync(port)) {
        MidiInRecord* expected = port;
        sync->linkedInput.compare_exchange_strong(expected, nullptr);
    }
}

extern "C" WORD OPENMIDIIN(MidiInRecord** variable, HWND hwndClient, WORD deviceId,
                           SyncRecord* sync, DWORD flags) {
    if (!variable) {
        return MMSYSERR_INVALPARAM;
    }
    if (*variable && !port_block_alive(*variable)) {
        *variable = nullptr;
        return PORTERR_REFUSED;
    }
    if (deviceId >= midiInGetNumDevs()) {
        return MMSYSERR_BADDEVICEID;
    }
    auto* port = port_alloc_record<MidiInRecord>();
    *variable = port;
    if (!port) {
        return MMSYSERR_NOMEM;
    }
    port->hwndClient = hwndClient;
    port->deviceId = deviceId;
    flags &= PORTFLAG_CALLER_MASK;
    port->flags.store(flags);
    port->filters.store((flags & PORTFLAG_SYSEX) ? FILTER_INITIAL_INPUT
                                                 : FILTER_INITIAL_INPUT | FILTER_SYSEX);
    port->sysexSize = static_cast<WORD>(port_size_from_code(flags, PORTFLAG_SYSEX_SIZE_SHIFT));
    port->queueCapacity = static_cast<WORD>(port_size_from_code(flags, PORTFLAG_QUEUE_SIZE_SHIFT));
    port->syncRecord.store(sync);
    // The ring is in place before the device can call back; the port does
    // not receive before STARTMIDIIN, but the device may hand sysex buffers
    // back at any time.
    port->queue = static_cast<MidiEvent*>(
        port_alloc(PORTMEM_RECORD, (port->queueCapacity + 1u) * sizeof(MidiEvent)));
    if (!port->queue) {
        *variable = nullptr;
        port_free_record(port);
        return MMSYSERR_NOMEM;
    }
    const MMRESULT opened =
        midiInOpen(&port->hMidiIn, deviceId, reinterpret_cast<DWORD_PTR>(&MIDIINCALLBACK),
                   reinterpret_cast<DWORD_PTR>(port), CALLBACK_FUNCTION);
    if (opened != MMSYSERR_NOERROR) {
        *variable = nullptr;
        FREEGLOBALMEM(port->queue);
        port_free_record(port);
        return opened;
    }
    if (sync && (flags & PORTFLAG_SYNC)) {
        sync->linkedInput.store(port);
    }
    if (flags & PORTFLAG_SYSEX) {
        if (!sysex_on(port, static_cast<WORD>(flags & PORTFLAG_SYSEX_COUNT_MASK))) {
            port->flags.fetch_and(~PORTFLAG_SYSEX);
        }
    }
    port->hwndHidden = port_create_hidden_window(PORT_IN_CLASS);
    port->nextOpen = g_openInputs;
    g_openInputs = port;
    return MMSYSERR_NOERROR;
}

extern "C" WORD STARTMIDIIN(MidiInRecord* port) {
    if (!port) {
        return MMSYSERR_ERROR;
    }
    if (port->flags.load() & PORTFLAG_STARTED) {
        return MMSYSERR_NOERROR;
    }
    // Stopped, so the callback adds nothing while the ring is emptied.
    port->queueRead.store(0);
    port->queueWrite.store(0);
    const MMRESULT result = midiInStart(port->hMidiIn);
    if (result == MMSYSERR_NOERROR) {
        port->flags.fetch_or(PORTFLAG_STARTED);
    }
    port->lastTime = 0;
    return result;
}

extern "C" WORD STOPMIDIIN(MidiInRecord* port) {
    if (!port) {
        return MMSYSERR_ERROR;
    }
    const MMRESULT result = midiInStop(port->hMidiIn);
    if (result == MMSYSERR_NOERROR) {
        port->flags.fetch_and(~PORTFLAG_STARTED);
    }
    return result;
}

// Gives a used-up (or empty) buffer back to the device and moves on.
static void recycle_buffer(MidiInRecord* port, MIDIHDR* header) {
    port->sysexReadPos = 0;
    header->dwBytesRecorded = 0;
    header->dwFlags = 0;
    header->dwUser = 0;
    const WORD read = port->ringRead.load(std::memory_order_relaxed);
    port->ringRead.store(port_ring_next(read, port->sysexCount - 1), std::memory_order_relaxed);
    port->sysexWaiting.fetch_sub(1, std::memory_order_acq_rel);
    midiInPrepareHeader(port->hMidiIn, header, sizeof(MIDIHDR));
    midiInAddBuffer(port->hMidiIn, header, sizeof(MIDIHDR));
}

extern "C" MidiEvent* MIDIIN(MidiInRecord* port) {
    if (!port) {
        return nullptr;
    }
    while (port->sysexRing && port->sysexWaiting.load(std::memory_order_acquire) > 0) {
        MIDIHDR* header = port->sysexRing[port->ringRead.load(std::memory_order_relaxed)];
        if (header->dwBytesRecorded == 0) {
            recycle_buffer(port, header);
            continue;
        }
        const BYTE byte = static_cast<BYTE>(header->lpData[port->sysexReadPos]);
        port->sysexEvent =
            MidiEvent{byte == 0xF0 ? header->dwUser : 0, MIDIEVENT_SYSEX, byte, 0, 0};
        port->sysexReadPos += 1;
        if (port->sysexReadPos >= header->dwBytesRecorded) {
            recycle_buffer(port, header);
        }
        return &port->sysexEvent;
    }
    const WORD read = port->queueRead.load(std::memory_order_relaxed);
    if (read == port->queueWrite.load(std::memory_order_acquire)) {
        return nullptr;
    }
    // A copy: once the read index moves on, the callback may reuse the
    // slot, but the event handed out stays as it is until the next call.
    port->readEvent = port->queue[read];
    port->queueRead.store(port_ring_next(read, port->queueCapacity), std::memory_order_release);
    return &port->readEvent;
}

extern "C" void SETMIDIINFILTERS(MidiInRecord* port, DWORD mask) {
    if (!port) {
        return;
    }
    port->filters.store(mask);
    const bool on = (port->flags.load() & PORTFLAG_SYSEX) != 0;
    if ((mask & FILTER_SYSEX) && on) {
        port->flags.fetch_and(~PORTFLAG_SYSEX);
        midiInReset(port->hMidiIn);
        sysex_release(port);
        if (port->flags.load() & PORTFLAG_STARTED) {
            midiInStart(port->hMidiIn);
        }
    } else if (!(mask & FILTER_SYSEX) && !on) {
        DWORD flags = port->flags.load() | PORTFLAG_SYSEX;
        if ((flags & PORTFLAG_SYSEX_COUNT_MASK) == 0) {
            flags |= 32;
        }
        port->flags.store(flags);
        if (!sysex_on(port, static_cast<WORD>(flags & PORTFLAG_SYSEX_COUNT_MASK))) {
            port->flags.fetch_and(~PORTFLAG_SYSEX);
        }
    }
}

extern "C" DWORD GETMIDIINFILTERS(MidiInRecord* port) {
    return port ? port->filters.load() : 0;
}

extern "C" WORD CLOSEMIDIIN(MidiInRecord** variable) {
    if (!variable || !*variable) {
        return MMSYSERR_NOERROR;
    }
    MidiInRecord* port = *variable;
    if (port->flags.load() & PORTFLAG_STARTED) {
        STOPMIDIIN(port);
    }
    const bool sysex = (port->flags.load() & PORTFLAG_SYSEX) != 0;
    port->flags.fetch_and(~PORTFLAG_SYSEX);
    WORD result = midiInReset(port->hMidiIn);
    if (sysex) {
        sysex_release(port);
    }
    result = static_cast<WORD>(result + midiInClose(port->hMidiIn));
    port_wait_callbacks(port);
    if (port->hwndHidden) {
        DestroyWindow(port->hwndHidden);
    }
    unlink_input(port);
    FREEGLOBALMEM(port->queue);
    port_free_record(port);
    *variable = nullptr;
    return result;
}
