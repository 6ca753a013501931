// The bounds-checked readers every Standard MIDI File parse goes through.
//
// Numbers in a MIDI file are big-endian; delta times and lengths inside a
// chunk are variable-length quantities of at most four bytes (28 bits). No
// caller assembles a multi-byte field by hand, so a truncated or hostile file
// can only make these helpers say "no".
#pragma once

#include <win16/types.h>

#include <cstddef>
#include <cstdint>

// Reads the big-endian 16-bit value at offset of a buffer of size bytes.
inline bool read_be16(const uint8_t* data, size_t size, size_t offset, WORD* value) {
    if (data == nullptr || offset > size || size - offset < 2) {
        return false;
    }
    *value = static_cast<WORD>((data[offset] << 8) | data[offset + 1]);
    return true;
}

// Reads the big-endian 32-bit value at offset of a buffer of size bytes.
inline bool read_be32(const uint8_t* data, size_t size, size_t offset, DWORD* value) {
    if (data == nullptr || offset > size || size - offset < 4) {
        return false;
    }
    *value = (static_cast<DWORD>(data[offset]) << 24) |
             (static_cast<DWORD>(data[offset + 1]) << 16) |
             (static_cast<DWORD>(data[offset + 2]) << 8) | static_cast<DWORD>(data[offset + 3]);
    return true;
}

// The longest variable-length quantity a MIDI file may hold.
constexpr int SMF_VLQ_MAX_BYTES = 4;
constexpr DWORD SMF_VLQ_MAX = 0x0FFFFFFF;

// Reads a variable-length quantity from a byte source: next(BYTE*) gives the
// next byte or false at the end of the data. A quantity whose fourth byte
// still has its top bit set is malformed: the source is then left just after
// that fourth byte and the result is false.
// Inline, because the reader takes every delta time through it.
template <typename NextByte>
[[gnu::always_inline]] inline bool read_vlq(NextByte&& next, DWORD* value) {
    DWORD result = 0;
    for (int i = 0; i < SMF_VLQ_MAX_BYTES; ++i) {
        BYTE b = 0;
        if (!next(&b)) {
            return false;
        }
        result = (result << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            *value = result;
            return true;
        }
    }
    return false;
}

// Reads a variable-length quantity from a buffer at *offset and moves the
// offset past it.
inline bool read_vlq(const uint8_t* data, size_t size, size_t* offset, DWORD* value) {
    size_t at = *offset;
    bool ok = read_vlq(
        [&](BYTE* b) {
            if (data == nullptr || at >= size) {
                return false;
            }
            *b = data[at++];
            return true;
        },
        value);
    if (ok) {
        *offset = at;
    }
    return ok;
}

// Writes value (clamped to 28 bits) as a variable-length quantity into out,
// most significant group first; returns the number of bytes (1 to 4).
inline int write_vlq(DWORD value, BYTE out[SMF_VLQ_MAX_BYTES]) {
    if (value > SMF_VLQ_MAX) {
        value = SMF_VLQ_MAX;
    }
    BYTE groups[SMF_VLQ_MAX_BYTES];
    int n = 0;
    do {
        groups[n++] = static_cast<BYTE>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    for (int i = 0; i < n; ++i) {
        BYTE g = groups[n - 1 - i];
        out[i] = (i < n - 1) ? static_cast<BYTE>(g | 0x80) : g;
    }
    return n;
}

// Data bytes that follow a status byte in a MIDI file.
inline int smf_data_bytes(BYTE status) {
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 2;
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        break;
    }
    switch (status) {
    case 0xF2:
        return 2;
    case 0xF1:
    case 0xF3:
        return 1;
    default:
        return 0;
    }
}
