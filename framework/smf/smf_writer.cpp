// Writing MidiEvents as a Standard MIDI File.
//
// Events go to the file through a buffer of the handle's own, so that a
// track costs a write call per 32 KB rather than one per event; the buffer is
// emptied before every seek (a chunk length or the header written again once
// it is known), before SUSPENDSMF gives the file up and at CLOSESMF. The
// bytes of a system-exclusive packet are collected apart, because the
// packet's length comes before them.
//
// A packet is never left open in the file: whatever comes between the bytes
// of one message (another event, a meta event, a new chunk, the end of the
// file) first writes the bytes collected so far as a packet of their own,
// and the message's later bytes follow in an F7 packet, as Standard MIDI
// Files carry a message sent in parts. A byte that comes with a delta time
// of its own begins such an F7 packet too, so that its time is kept. A byte
// with no message open is sent as it stands, in an F7 packet of its own.

#include "framework/smf/smf_writer.h"

#include "framework/smf/smf_bytes.h"
#include "framework/smf/smf_handle.h"

#include <cstring>

namespace {

constexpr DWORD SMF_HEADER_BYTES = 14;
constexpr DWORD SYSEX_BLOCK = 1024;
// _lwrite takes a 16-bit count; the write buffer is one such piece.
constexpr DWORD WRITE_PIECE = 0x8000;

// Writes straight to the file, in pieces; the number of bytes written.
DWORD write_through(SmfRecord* smf, const BYTE* p, DWORD n) {
    DWORD done = 0;
    while (done < n) {
        DWORD piece = n - done < WRITE_PIECE ? n - done : WRITE_PIECE;
        UINT w = _lwrite(smf->hFile, p + done, static_cast<UINT>(piece));
        if (w == static_cast<UINT>(HFILE_ERROR)) {
            break;
        }
        done += w;
        if (w < piece) {
            break;
        }
    }
    return done;
}

// Empties the buffer into the file; false when not all of it got there.
bool flush(SmfRecord* smf) {
    DWORD n = smf->writeBuffered;
    smf->writeBuffered = 0;
    if (n == 0) {
        return true;
    }
    if (smf->hFile == HFILE_ERROR) {
        return false;
    }
    return write_through(smf, smf->writeBuffer, n) == n;
}

DWORD write_file(SmfRecord* smf, const void* data, DWORD n) {
    if (smf->hFile == HFILE_ERROR || n == 0) {
        return 0;
    }
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD done = n;
    if (smf->writeBuffered + n <= WRITE_PIECE) {
        std::memcpy(smf->writeBuffer + smf->writeBuffered, p, n);
        smf->writeBuffered += n;
    } else if (!flush(smf)) {
        done = 0;
    } else if (n < WRITE_PIECE) {
        std::memcpy(smf->writeBuffer, p, n);
        smf->writeBuffered = n;
    } else {
        done = write_through(smf, p, n);
    }
    smf->filePos += done;
    return done;
}

// Moves where writing goes on; what is buffered goes to the file first.
bool seek_to(SmfRecord* smf, DWORD position) {
    flush(smf);
    return smf_seek(smf, position);
}

// Writes into the current chunk's data.
DWORD put(SmfRecord* smf, const void* data, DWORD n) {
    DWORD w = write_file(smf, data, n);
    smf->chunkBytes += w;
    return w;
}

// The bytes of one event (or of the head of a packet or a meta event),
// gathered so that each goes to the file in one write.
struct EventBytes {
    BYTE bytes[2 * SMF_VLQ_MAX_BYTES + 8];
    DWORD n = 0;
    void add(BYTE b) { bytes[n++] = b; }
    void add_vlq(DWORD value) { n += static_cast<DWORD>(write_vlq(value, bytes + n)); }
};

void put(SmfRecord* smf, const EventBytes& e) {
    put(smf, e.bytes, e.n);
}

// The delta time of the event being written, with that of events that
// could not be written added on.
void add_delta(SmfRecord* smf, EventBytes& e, DWORD delta) {
    e.add_vlq(delta + smf->writeCarried);
    smf->writeCarried = 0;
}

bool write_header(SmfRecord* smf) {
    BYTE header[SMF_HEADER_BYTES] = {'M',
                                     'T',
                                     'h',
                                     'd',
                                     0,
                                     0,
                                     0,
                                     6,
                                     HIBYTE(smf->format),
                                     LOBYTE(smf->format),
                                     HIBYTE(smf->trackCount),
                                     LOBYTE(smf->trackCount),
                                     HIBYTE(smf->division),
                                     LOBYTE(smf->division)};
    return seek_to(smf, 0) && write_file(smf, header, SMF_HEADER_BYTES) == SMF_HEADER_BYTES &&
           flush(smf);
}

void write_chunk_header(SmfRecord* smf, DWORD length) {
    BYTE header[8] = {'M',
                      'T',
                      'r',
                      'k',
                      static_cast<BYTE>(length >> 24),
                      static_cast<BYTE>(length >> 16),
                      static_cast<BYTE>(length >> 8),
                      static_cast<BYTE>(length)};
    write_file(smf, header, sizeof header);
}

// --- sysex packets --------------------------------------------------------

// Writes the open packet's length and collected bytes and releases the
// collection block.
void finish_packet(SmfRecord* smf) {
    EventBytes length;
    length.add_vlq(smf->sysexLength);
    put(smf, length);
    put(smf, smf->sysexBuffer, smf->sysexLength);
    smf_free(smf->sysexBuffer);
    smf->sysexBuffer = nullptr;
    smf->sysexLength = 0;
    smf->sysexCapacity = 0;
}

// Something other than the open message's bytes is about to be written.
void interrupt_packet(SmfRecord* smf) {
    if (smf->sysexBuffer != nullptr) {
        finish_packet(smf);
        smf->sysexContinues = 1;
    }
}

// Writes the packet's delta time and lead byte; its bytes come later.
void open_packet(SmfRecord* smf, DWORD delta, BYTE lead) {
    auto* block = static_cast<BYTE*>(smf_alloc(SYSEX_BLOCK));
    if (block == nullptr) {
        return;
    }
    EventBytes head;
    add_delta(smf, head, delta);
    head.add(lead);
    put(smf, head);
    smf->sysexBuffer = block;
    smf->sysexCapacity = SYSEX_BLOCK;
    smf->sysexLength = 0;
    smf->runningStatus = 0;
}

void collect(SmfRecord* smf, BYTE b) {
    if (smf->sysexLength == smf->sysexCapacity) {
        // Doubling keeps a long dump from being copied over and over.
        DWORD grown = smf->sysexCapacity * 2;
        auto* block = static_cast<BYTE*>(smf_alloc(grown));
        if (block == nullptr) {
            return; // the byte is lost, the rest of the packet stays sound
        }
        std::memcpy(block, smf->sysexBuffer, smf->sysexLength);
        smf_free(smf->sysexBuffer);
        smf->sysexBuffer = block;
        smf->sysexCapacity = grown;
    }
    smf->sysexBuffer[smf->sysexLength++] = b;
}

void write_sysex_byte(SmfRecord* smf, const MidiEvent& ev) {
    BYTE b = ev.data1;
    if (b == 0xF0) {
        interrupt_packet(smf);
        smf->sysexContinues = 0;
        open_packet(smf, ev.delta, 0xF0);
        return;
    }
    if (smf->sysexBuffer != nullptr && ev.delta != 0) {
        // A packet has one time: a byte with a time of its own goes on in
        // an F7 packet of its own at that time.
        interrupt_packet(smf);
    }
    if (smf->sysexBuffer == nullptr) {
        if (b == 0xF7 && !smf->sysexContinues) {
            // The end of a message that was never begun: nothing to write
            // but its time.
            smf->writeCarried += ev.delta;
            return;
        }
        open_packet(smf, ev.delta, 0xF7);
        if (smf->sysexBuffer == nullptr) {
            return;
        }
    }
    collect(smf, b);
    if (b == 0xF7) {
        finish_packet(smf);
        smf->sysexContinues = 0;
    }
}

// --- chunks ---------------------------------------------------------------

void write_end_of_track(SmfRecord* smf) {
    static const BYTE END_OF_TRACK[4] = {0x00, 0xFF, 0x2F, 0x00};
    interrupt_packet(smf);
    put(smf, END_OF_TRACK, sizeof END_OF_TRACK);
    smf->sysexContinues = 0;
}

// Writes the current chunk's final length into its header and comes back.
void patch_chunk_length(SmfRecord* smf) {
    DWORD end = smf->filePos;
    if (seek_to(smf, smf->chunkStart)) {
        write_chunk_header(smf, smf->chunkBytes);
    }
    seek_to(smf, end);
}

void select_track(SmfRecord* smf, WORD track) {
    if (track == smf->currentTrack) {
        return;
    }
    if (smf->currentTrack == SMF_NO_TRACK) {
        smf->chunkStart = smf->filePos;
    } else {
        write_end_of_track(smf);
        patch_chunk_length(smf);
        smf->chunkStart = smf->filePos;
        smf->format = 1;
    }
    write_chunk_header(smf, 0);
    smf->currentTrack = track;
    smf->runningStatus = 0;
    smf->chunkBytes = 0;
    smf->writeCarried = 0;
    ++smf->trackCount;
}

void write_event(SmfRecord* smf, const MidiEvent& ev) {
    if (ev.status == MIDIEVENT_SYSEX) {
        write_sysex_byte(smf, ev);
        return;
    }
    interrupt_packet(smf);
    EventBytes e;
    if (ev.status == MIDIEVENT_TEMPO) {
        add_delta(smf, e, ev.delta);
        for (BYTE b : {BYTE{0xFF}, BYTE{0x51}, BYTE{0x03}, ev.data1, ev.data2, ev.data3}) {
            e.add(b);
        }
        put(smf, e);
        smf->runningStatus = 0;
        return;
    }
    if (ev.status < 0x80 || ev.status == 0xF7 || ev.status == 0xFF) {
        // No MIDI message has this status; its time is kept.
        smf->writeCarried += ev.delta;
        return;
    }
    add_delta(smf, e, ev.delta);
    if (ev.status >= 0xF0) {
        // System messages never take part in running status.
        e.add(ev.status);
        smf->runningStatus = 0;
    } else if (ev.status != smf->runningStatus) {
        e.add(ev.status);
        smf->runningStatus = ev.status;
    }
    int n = smf_data_bytes(ev.status);
    if (n >= 1) {
        e.add(ev.data1);
    }
    if (n == 2) {
        e.add(ev.data2);
    }
    put(smf, e);
}

// Data length of a meta event, by its type.
DWORD meta_length(BYTE type, const void* data) {
    if ((type >= 0x01 && type <= 0x07) || type == 0x7F) {
        return data != nullptr ? static_cast<DWORD>(std::strlen(static_cast<const char*>(data)))
                               : 0;
    }
    switch (type) {
    case 0x00:
        return 2;
    case 0x20:
        return 1;
    case 0x51:
        return 3;
    case 0x54:
        return 5;
    case 0x58:
        return 4;
    case 0x59:
        return 2;
    default:
        return 0;
    }
}

SmfRecord* write_handle(LPSMFRECORD smf) {
    if (smf == nullptr || smf->mode != 'w' || smf->hFile == HFILE_ERROR) {
        return nullptr;
    }
    return smf;
}

} // namespace

void smf_flush_writer(SmfRecord* smf) {
    flush(smf);
}

int16_t smf_open_writer(LPSMFRECORD* record, LPCSTR name, const WORD* format, SmfOpenError* why) {
    if (name == nullptr) {
        *why = SMF_ERR_MODE;
        return -1;
    }
    auto* smf = static_cast<SmfRecord*>(smf_alloc(sizeof(SmfRecord)));
    BYTE* buffer = static_cast<BYTE*>(smf_alloc(WRITE_PIECE));
    if (smf == nullptr || buffer == nullptr) {
        smf_free(buffer);
        smf_free(smf);
        *why = SMF_ERR_MEMORY;
        return -1;
    }
    smf->mode = 'w';
    smf->writeBuffer = buffer;
    smf->hFile = OpenFile(name, &smf->fileInfo, OF_CREATE | OF_WRITE);
    if (smf->hFile == HFILE_ERROR) {
        smf_free(buffer);
        smf_free(smf);
        *why = SMF_ERR_CREATE;
        return -1;
    }
    smf->format = format != nullptr ? *format : 0;
    smf->division = SMF_DEFAULT_DIVISION;
    smf->currentTrack = SMF_NO_TRACK;
    smf->filePos = 0;
    if (!write_header(smf)) {
        _lclose(smf->hFile);
        smf_free(buffer);
        smf_free(smf);
        *why = SMF_ERR_CREATE;
        return -1;
    }
    *record = smf;
    return 0;
}

bool smf_reopen_writer(SmfRecord* smf) {
    DWORD resume = smf->filePos;
    smf->filePos = 0;
    if (!smf_seek(smf, resume)) {
        _lclose(smf->hFile);
        smf->hFile = HFILE_ERROR;
        smf->filePos = resume;
        return false;
    }
    return true;
}

void smf_close_writer(SmfRecord* smf) {
    if (smf->hFile == HFILE_ERROR) {
        // Suspended: the file is finished all the same.
        HFILE h = OpenFile(nullptr, &smf->fileInfo, OF_REOPEN | OF_WRITE);
        if (h != HFILE_ERROR) {
            smf->hFile = h;
            if (!smf_reopen_writer(smf)) {
                smf->hFile = HFILE_ERROR;
            }
        }
    }
    if (smf->hFile != HFILE_ERROR) {
        if (smf->chunkStart != 0) {
            write_end_of_track(smf);
            patch_chunk_length(smf);
            write_header(smf);
        }
        flush(smf);
        _lclose(smf->hFile);
    }
    smf_free(smf->sysexBuffer);
    smf_free(smf->writeBuffer);
    smf_free(smf);
}

extern "C" DWORD WRITESMF(LPSMFRECORD record, WORD track, const MidiEvent* events, DWORD count) {
    SmfRecord* smf = write_handle(record);
    if (smf == nullptr || (events == nullptr && count > 0)) {
        return 0;
    }
    select_track(smf, track);
    for (DWORD i = 0; i < count; ++i) {
        write_event(smf, events[i]);
    }
    return count;
}

extern "C" int16_t WRITEMETAEVENT(LPSMFRECORD record, WORD track, WORD type, const void* data,
                                  DWORD delta) {
    SmfRecord* smf = write_handle(record);
    if (smf == nullptr) {
        return -1;
    }
    BYTE m = LOBYTE(type);
    DWORD length = meta_length(m, data);
    if (length > 0 && data == nullptr) {
        return -1;
    }
    select_track(smf, track);
    interrupt_packet(smf);
    EventBytes head;
    add_delta(smf, head, delta);
    head.add(0xFF);
    head.add(m);
    head.add_vlq(length);
    put(smf, head);
    DWORD written = put(smf, data, length);
    smf->runningStatus = 0;
    // Meta events are few: emptying the buffer here lets the result say
    // whether the data is really in the file.
    bool stored = flush(smf);
    return written == length && stored ? 0 : -1;
}

extern "C" WORD SETSMFRESOLUTION(LPSMFRECORD smf, WORD division) {
    if (smf == nullptr || smf->mode != 'w') {
        return 0;
    }
    smf->division = division;
    return division;
}
