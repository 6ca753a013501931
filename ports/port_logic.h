// The arithmetic of the port library that needs no device, no window and no
// memory block: filter bits, size codes, ring indexes, note tracking, sysex
// buffer filling and the clock's tick steps. Everything here may run at
// interrupt time: no allocation, no calls out, bounded work.
#pragma once

#include "ports/zymport.h"

#include <algorithm>
#include <cstdint>

// Bit of the filter mask that drops messages of this status, or -1 for the
// statuses no mask can drop (tempo events, 0xF7, data bytes).
constexpr int port_filter_bit(BYTE status) {
    if (status < 0x80) {
        return -1;
    }
    if (status < 0xF0) {
        return (status >> 4) - 8;
    }
    if (status <= 0xF6) {
        return (status & 0x0F) + 7;
    }
    if (status == 0xF7) {
        return -1;
    }
    return (status & 0x0F) + 6;
}

constexpr bool port_is_filtered(DWORD mask, BYTE status) {
    const int bit = port_filter_bit(status);
    return bit >= 0 && (mask & (DWORD{1} << bit)) != 0;
}

// Bytes per sysex buffer or events per ring for the size code at `shift` of
// the open flags.
constexpr DWORD port_size_from_code(DWORD flags, unsigned shift) {
    const unsigned code = std::min<unsigned>((flags >> shift) & 15u, PORT_MAX_SIZE_CODE);
    return DWORD{64} << code;
}

// Ring indexes run from 0 to capacity inclusive (capacity + 1 slots).
constexpr WORD port_ring_next(WORD index, WORD capacity) {
    return index >= capacity ? 0 : static_cast<WORD>(index + 1);
}

// Note tracking for every short message a port sends. Task code (sends at
// once) and the clock's dispatch both track notes on the same table, so the
// bits change by indivisible or/and.
inline void port_track_note(std::atomic<WORD>* noteTable, DWORD message) {
    const BYTE status = static_cast<BYTE>(message & 0xFF);
    const BYTE key = static_cast<BYTE>((message >> 8) & 0x7F);
    const BYTE velocity = static_cast<BYTE>((message >> 16) & 0xFF);
    const WORD bit = static_cast<WORD>(1u << (status & 0x0F));
    switch (status & 0xF0) {
    case 0x90:
        if (velocity > 0) {
            noteTable[key].fetch_or(bit, std::memory_order_relaxed);
        } else {
            noteTable[key].fetch_and(static_cast<WORD>(~bit), std::memory_order_relaxed);
        }
        break;
    case 0x80:
        noteTable[key].fetch_and(static_cast<WORD>(~bit), std::memory_order_relaxed);
        break;
    default:
        break;
    }
}

// The 32-bit short message of an event: bytes 4 to 7 read little-endian.
constexpr DWORD port_short_message(const MidiEvent& event) {
    return DWORD{event.status} | (DWORD{event.data1} << 8) | (DWORD{event.data2} << 16) |
           (DWORD{event.data3} << 24);
}

// Stores one byte into the buffer being filled: lpData moves past it and
// dwBytesRecorded counts it. True when the buffer is complete (full, or the
// byte closes the message).
inline bool port_sysex_store(MIDIHDR* header, BYTE byte) {
    *header->lpData = static_cast<char>(byte);
    header->lpData += 1;
    header->dwBytesRecorded += 1;
    return header->dwBytesRecorded >= header->dwBufferLength || byte == 0xF7;
}

// Takes a buffer being filled back to empty (its bytes are dropped).
inline void port_sysex_rewind(MIDIHDR* header) {
    header->lpData -= header->dwBytesRecorded;
    header->dwBytesRecorded = 0;
}

// Ticks per timer period times tempo (tempo stored as microseconds * 256):
// period * resolution * 256000 for the timed modes; for the time-code modes
// one quarter frame, resolution times about 64000000 / frame rate.
constexpr uint64_t sync_step_numerator(WORD mode, WORD period, WORD resolution) {
    constexpr uint64_t quarterFrame[] = {2133333, 2135467, 2560000, 2666667};
    if (mode >= SYNCMODE_SMPTE30 && mode <= SYNCMODE_SMPTE24) {
        return uint64_t{resolution} * quarterFrame[mode - SYNCMODE_SMPTE30];
    }
    return uint64_t{period} * resolution * 256000u;
}

struct TickAdvance {
    DWORD ticks;
    uint64_t remainder;
};

// One period's whole ticks; the fraction is carried in the remainder, so
// the clock never drifts from the exact tempo.
constexpr TickAdvance sync_tick_advance(uint64_t stepNumerator, uint64_t stepRemainder,
                                        DWORD tempo) {
    if (tempo == 0) {
        return {0, stepRemainder};
    }
    const uint64_t total = stepNumerator + stepRemainder;
    const uint64_t ticks = total / tempo;
    return {static_cast<DWORD>(ticks), total - ticks * tempo};
}

// Ticks that `bytes` bytes of sysex take on a MIDI cable (320 microseconds a
// byte) at this resolution and tempo (microseconds * 256).
constexpr DWORD sync_transmission_ticks(DWORD bytes, WORD resolution, DWORD tempo) {
    const uint64_t microseconds = tempo / 256;
    if (microseconds == 0) {
        return 0;
    }
    return static_cast<DWORD>(uint64_t{bytes} * resolution * 320u / microseconds);
}
