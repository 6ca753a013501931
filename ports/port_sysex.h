// Sysex buffers as both directions keep them: a header and its data block,
// each a port memory block of its own. Preparing, adding and unpreparing
// stay with each direction's device calls.
#pragma once

#include "ports/port_internal.h"

// A cleared header over `size` bytes of data, not yet prepared; NULL, with
// nothing kept, when either block cannot be had.
inline MIDIHDR* port_alloc_sysex_buffer(DWORD size) {
    auto* header = static_cast<MIDIHDR*>(port_alloc(PORTMEM_BUFFER, sizeof(MIDIHDR)));
    if (!header) {
        return nullptr;
    }
    auto* data = static_cast<char*>(port_alloc(PORTMEM_BUFFER, size));
    if (!data) {
        FREEGLOBALMEM(header);
        return nullptr;
    }
    *header = MIDIHDR{};
    header->lpData = data;
    header->dwBufferLength = size;
    return header;
}

// Frees both blocks of a buffer the device no longer holds prepared.
inline void port_free_sysex_buffer(MIDIHDR* header) {
    FREEGLOBALMEM(header->lpData);
    FREEGLOBALMEM(header);
}
