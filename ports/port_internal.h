// What the parts of the port library share among themselves.
#pragma once

#include "ports/port_logic.h"
#include "ports/zymport.h"

#include <win16/types.h>

#include <new>
#include <thread>

// ---- memory ---------------------------------------------------------------
// Every block is a shareable global block, locked at once for its whole
// life and known by its pointer.
constexpr UINT PORTMEM_RECORD = 0x2040; // GMEM_DDESHARE | GMEM_ZEROINIT
constexpr UINT PORTMEM_LIST = 0x2042;   // GMEM_DDESHARE | GMEM_MOVEABLE | GMEM_ZEROINIT
constexpr UINT PORTMEM_BUFFER = 0x2002; // GMEM_DDESHARE | GMEM_MOVEABLE

void* port_alloc(UINT flags, DWORD size);
// A new block of `size` bytes with the old one's contents (the rest zero),
// the old block released; NULL (and the old block kept) when it cannot be had.
void* port_realloc(void* block, DWORD oldSize, DWORD size);
bool port_block_alive(const void* block);

// Records hold atomics: construct them in their zero-filled blocks.
template <typename Record> Record* port_alloc_record() {
    void* block = port_alloc(PORTMEM_RECORD, sizeof(Record));
    return block ? new (block) Record{} : nullptr;
}

template <typename Record> void port_free_record(Record* record) {
    if (record) {
        record->~Record();
        FREEGLOBALMEM(record);
    }
}

// ---- library data ---------------------------------------------------------
HWND port_create_hidden_window(const char* className);

extern const char* const PORT_OUT_CLASS;
extern const char* const PORT_IN_CLASS;

// Open ports, so that a closing clock can unlink every port that refers to
// it and a hidden window can find its port. Changed at task time only.
extern MidiOutRecord* g_openOutputs;
extern MidiInRecord* g_openInputs;

// ---- output ports (midiout.cpp) ----------------------------------------------
// The parts of flushing and silencing that the clock also uses while it
// holds its busy bit.
void port_out_flush(MidiOutRecord* port);
WORD port_out_silence(MidiOutRecord* port);
void port_out_send_short(MidiOutRecord* port, DWORD message);
// Puts one sysex byte into the buffer being filled; at interrupt time too.
void port_out_sysex_byte(MidiOutRecord* port, BYTE byte);

// ---- sync clock (sync.cpp) ------------------------------------------------------
// Task side: take the clock's busy bit, so that no tick step runs while
// lists and queues change (a tick that finds it set does nothing), and give
// it back. The wait is bounded by one tick step.
void sync_lock(SyncRecord* sync);
void sync_unlock(SyncRecord* sync);
// Unlinks a port from a clock whose busy bit the caller holds.
void sync_remove_output(SyncRecord* sync, MidiOutRecord* port);
bool sync_add_output(SyncRecord* sync, MidiOutRecord* port);
// The tick step for `periods` timer periods; what SYNCTIMER runs.
void sync_tick(SyncRecord* sync, DWORD periods = 1);

// ---- input ports (midiin.cpp) ----------------------------------------------------
// The tempo event SETTEMPO records in a running clock's linked input.
void port_in_record_tempo(MidiInRecord* port, SyncRecord* sync, DWORD microseconds);

// Waits until no device callback is inside the record; callbacks are
// bounded, so the wait is short.
template <typename Record> void port_wait_callbacks(Record* record) {
    while (record->callbacksRunning.load() != 0) {
        std::this_thread::yield();
    }
}

// Marks a device callback inside a record for its whole run.
template <typename Record> class CallbackScope {
public:
    explicit CallbackScope(Record* record) : m_record(record) { m_record->callbacksRunning++; }
    ~CallbackScope() { m_record->callbacksRunning--; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    Record* m_record;
};
