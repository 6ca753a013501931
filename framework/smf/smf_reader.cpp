// Reading Standard MIDI Files into MidiEvents.
//
// Each track reads through a buffer of its own, while the file (and where it
// stands) is shared: every refill seeks explicitly unless the file already
// stands at the track's next byte, so tracks can be read in any order and a
// handle can be suspended and reopened between two reads.

#include "framework/smf/smf_bytes.h"
#include "framework/smf/smf_handle.h"
#include "framework/smf/smf_writer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char SMF_HEADER_ID[4] = {'M', 'T', 'h', 'd'};
constexpr char SMF_TRACK_ID[4] = {'M', 'T', 'r', 'k'};
constexpr DWORD SMF_HEADER_MIN = 6;
constexpr BYTE META_END_OF_TRACK = 0x2F;
constexpr BYTE META_TEMPO = 0x51;
constexpr BYTE META_PORT = 0x21;

// Reads up to n bytes at position; the number read goes to *got.
bool read_at(SmfRecord* smf, DWORD position, BYTE* out, UINT n, UINT* got) {
    if (smf->filePos != position && !smf_seek(smf, position)) {
        return false;
    }
    UINT r = _lread(smf->hFile, out, n);
    if (r == static_cast<UINT>(HFILE_ERROR)) {
        smf->filePos = SMF_FILE_POS_UNKNOWN;
        return false;
    }
    smf->filePos = position + r;
    *got = r;
    return true;
}

// What a chunk search came to.
enum class Chunk { found, missing, cut };

// The reason a refused OPENSMF gives, per task.
thread_local WORD g_open_error = SMF_OK;

int16_t refuse(SmfOpenError why) {
    g_open_error = why;
    return -1;
}

// Finds the first chunk with identifier id at or after from, searching the
// bytes, so that whatever precedes the header (a RIFF wrapper, say) is
// stepped over. Gives the position of the chunk's first data byte and its
// length; cut when the identifier is there but its length is not.
Chunk find_chunk(SmfRecord* smf, const char id[4], DWORD from, DWORD* dataStart, DWORD* length) {
    // The last three bytes of a block stay in front of the next one, so an
    // identifier that straddles two blocks is found as well.
    constexpr DWORD KEEP = 3;
    BYTE window[KEEP + SMF_BUFFER_SIZE];
    DWORD kept = 0;
    DWORD windowPos = from; // file position of window[0]
    DWORD next = from;      // file position of the next block
    for (;;) {
        UINT got = 0;
        if (!read_at(smf, next, window + kept, static_cast<UINT>(SMF_BUFFER_SIZE), &got) ||
            got == 0) {
            return Chunk::missing;
        }
        DWORD total = kept + got;
        for (DWORD i = 0; i + 4 <= total; ++i) {
            const void* hit = std::memchr(window + i, id[0], total - 3 - i);
            if (hit == nullptr) {
                break;
            }
            i = static_cast<DWORD>(static_cast<const BYTE*>(hit) - window);
            if (std::memcmp(window + i, id, 4) != 0) {
                continue;
            }
            DWORD idPos = windowPos + i;
            if (!read_be32(window, total, i + 4, length)) {
                BYTE bytes[4];
                UINT n = 0;
                if (!read_at(smf, idPos + 4, bytes, 4, &n) || !read_be32(bytes, n, 0, length)) {
                    return Chunk::cut;
                }
            }
            *dataStart = idPos + 8;
            return Chunk::found;
        }
        // File positions are 32-bit: nothing beyond 4 GB can be a chunk.
        if (static_cast<uint64_t>(next) + got > 0xFFFFFFFFu) {
            return Chunk::missing;
        }
        next += got;
        kept = total < KEEP ? total : KEEP;
        std::memmove(window, window + total - kept, kept);
        windowPos = next - kept;
    }
}

// --- reading one track through its buffer --------------------------------

DWORD track_remaining(const SmfTrack* t) {
    return t->position < t->chunkEnd ? t->chunkEnd - t->position : 0;
}

[[gnu::noinline]] bool track_refill(SmfRecord* smf, SmfTrack* t) {
    if (smf->hFile == HFILE_ERROR || t->buffer == nullptr) {
        return false;
    }
    if (smf->filePos != t->position && !smf_seek(smf, t->position)) {
        return false;
    }
    UINT got = _lread(smf->hFile, t->buffer, static_cast<UINT>(t->bufferSize));
    if (got == static_cast<UINT>(HFILE_ERROR) || got == 0) {
        smf->filePos = SMF_FILE_POS_UNKNOWN;
        return false;
    }
    smf->filePos = t->position + got;
    t->cursor = 0;
    t->bytesLeft = got;
    return true;
}

// The next byte of the track; false at the end of its chunk, at the end of
// the file and on a read error. Every byte of every event comes through
// here, so it is kept inline and the refill out of the way.
[[gnu::always_inline]] inline bool track_byte(SmfRecord* smf, SmfTrack* t, BYTE* b) {
    if (t->position >= t->chunkEnd) {
        return false;
    }
    if (t->bytesLeft == 0 && !track_refill(smf, t)) {
        return false;
    }
    *b = t->buffer[t->cursor++];
    --t->bytesLeft;
    ++t->position;
    return true;
}

// Puts the track's next byte at position, keeping the buffer when the
// position lies within what it holds.
void track_seek(SmfTrack* t, DWORD position) {
    DWORD first = t->position - t->cursor;
    DWORD end = t->position + t->bytesLeft;
    if (position >= first && position < end) {
        t->cursor = position - first;
        t->bytesLeft = end - position;
    } else {
        t->cursor = 0;
        t->bytesLeft = 0;
    }
    t->position = position;
}

// Steps over n bytes that the caller knows lie within the chunk.
void track_skip(SmfTrack* t, DWORD n) {
    track_seek(t, t->position + n);
}

[[gnu::always_inline]] inline bool track_vlq(SmfRecord* smf, SmfTrack* t, DWORD* value) {
    return read_vlq([&](BYTE* b) { return track_byte(smf, t, b); }, value);
}

// --- decoding events ------------------------------------------------------

// Ends the track: it gives nothing more until the handle is rewound.
bool end_track(SmfTrack* t) {
    t->ended = 1;
    return false;
}

// One byte of the open sysex packet as an event (already counted off
// sysexLeft).
bool sysex_byte_event(SmfTrack* t, BYTE b, DWORD time, MidiEvent* ev) {
    *ev = MidiEvent{time, MIDIEVENT_SYSEX, b, 0, 0};
    if (b == 0xF7) {
        // The message is complete. Whatever its packet still holds after the
        // terminator is no MIDI data: stepping over it keeps the next delta
        // time in step.
        t->inSysex = 0;
        DWORD rest = t->sysexLeft;
        t->sysexLeft = 0;
        DWORD room = track_remaining(t);
        track_skip(t, rest < room ? rest : room);
    }
    return true;
}

// The common events, channel messages with their delta times, decoded
// straight from the buffer for as long as a whole event (at most four
// bytes of delta, a status and two data bytes) is sure to lie in the buffer
// and in the chunk. The run stops before anything else (meta events, sysex,
// system messages, a message cut short by a status byte, a data byte with
// no status), leaving it to decode_event. Returns the events decoded, at
// most count.
constexpr DWORD FAST_EVENT_MAX_BYTES = 7;

DWORD fast_channel_events(SmfTrack* t, MidiEvent* events, DWORD count) {
    const DWORD available = std::min(t->bytesLeft, track_remaining(t));
    if (available < FAST_EVENT_MAX_BYTES || t->sysexLeft != 0 || t->pendingStatus != 0 ||
        t->ended) {
        return 0;
    }
    const BYTE* const start = t->buffer + t->cursor;
    // The last place where a whole event still fits.
    const BYTE* const last = start + (available - FAST_EVENT_MAX_BYTES);
    const BYTE* p = start;
    BYTE running = t->runningStatus;
    DWORD carried = t->carried;
    DWORD n = 0;
    while (n < count && p <= last) {
        const BYTE* q = p;
        DWORD delta = 0;
        int i = 0;
        for (; i < SMF_VLQ_MAX_BYTES; ++i) {
            const BYTE b = *q++;
            delta = (delta << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) {
                break;
            }
        }
        if (i == SMF_VLQ_MAX_BYTES) {
            break;
        }
        BYTE status = *q;
        BYTE data[2] = {0, 0};
        int have = 0;
        if (status < 0x80) {
            if (running == 0) {
                break;
            }
            data[have++] = status;
            status = running;
        } else if (status >= 0xF0) {
            break;
        }
        ++q;
        // Program change and channel pressure carry one data byte, the other
        // channel messages two.
        const int wanted = (status & 0xE0) == 0xC0 ? 1 : 2;
        bool whole = true;
        for (; have < wanted; ++have) {
            if (*q >= 0x80) {
                whole = false;
                break;
            }
            data[have] = *q++;
        }
        if (!whole) {
            break;
        }
        running = status;
        events[n++] = MidiEvent{delta + carried, status, data[0], data[1], 0};
        carried = 0;
        p = q;
    }
    const auto used = static_cast<DWORD>(p - start);
    t->runningStatus = running;
    t->carried = carried;
    t->cursor += used;
    t->bytesLeft -= used;
    t->position += used;
    return n;
}

// Decodes the track's next event; false once the track has ended.
bool decode_event(SmfRecord* smf, SmfTrack* t, MidiEvent* ev) {
    auto next = [&](BYTE* b) { return track_byte(smf, t, b); };
    for (;;) {
        if (t->ended) {
            return false;
        }
        BYTE b = 0;
        if (t->sysexLeft > 0) {
            // Inside a packet every byte is content and carries no delta.
            if (!next(&b)) {
                return end_track(t);
            }
            --t->sysexLeft;
            return sysex_byte_event(t, b, 0, ev);
        }

        DWORD delta = 0;
        if (t->pendingStatus != 0) {
            b = t->pendingStatus;
            t->pendingStatus = 0;
        } else if (!track_vlq(smf, t, &delta) || !next(&b)) {
            return end_track(t);
        }
        DWORD time = delta + t->carried;
        t->carried = 0;

        if (b == 0xFF) {
            BYTE type = 0;
            DWORD length = 0;
            if (!next(&type) || !track_vlq(smf, t, &length) || length > track_remaining(t)) {
                return end_track(t);
            }
            if (type == META_END_OF_TRACK) {
                return end_track(t);
            }
            if (type == META_TEMPO && length >= 3) {
                BYTE tempo[3];
                for (BYTE& x : tempo) {
                    if (!next(&x)) {
                        return end_track(t);
                    }
                }
                track_skip(t, length - 3);
                *ev = MidiEvent{time, MIDIEVENT_TEMPO, tempo[0], tempo[1], tempo[2]};
                return true;
            }
            if (type == META_PORT && t->portMeta == SMF_PORT_UNSEEN) {
                // Kept for the loader, which places a track by its first
                // port event and so need not search the track for it again.
                WORD port = SMF_PORT_NONE;
                if (length > 0) {
                    BYTE b = 0;
                    if (!next(&b)) {
                        return end_track(t);
                    }
                    port = b;
                    --length;
                }
                t->portMeta = port;
            }
            // Folded away; its time moves on to the next event. (A tempo
            // event too short to hold a tempo is folded away as well.)
            track_skip(t, length);
            t->carried = time;
            continue;
        }

        if (b == 0xF0 || b == 0xF7) {
            DWORD length = 0;
            if (!track_vlq(smf, t, &length) || length > track_remaining(t)) {
                return end_track(t);
            }
            if (b == 0xF0) {
                t->inSysex = 1;
                t->sysexLeft = length;
                *ev = MidiEvent{time, MIDIEVENT_SYSEX, 0xF0, 0, 0};
                return true;
            }
            // An F7 packet: the next part of a message whose first packet
            // ended without its terminator, or (with no message open) bytes
            // sent as they stand.
            if (length == 0) {
                t->carried = time;
                continue;
            }
            t->inSysex = 1;
            t->sysexLeft = length;
            if (!next(&b)) {
                return end_track(t);
            }
            --t->sysexLeft;
            return sysex_byte_event(t, b, time, ev);
        }

        BYTE status = b;
        BYTE data[2] = {0, 0};
        int have = 0;
        if (b < 0x80) {
            if (t->runningStatus == 0) {
                // A data byte with no status before it: nothing after it can
                // be trusted.
                return end_track(t);
            }
            status = t->runningStatus;
            data[have++] = b;
        } else if (b < 0xF0) {
            // System messages leave running status to the channel message
            // before them.
            t->runningStatus = b;
        }
        int wanted = smf_data_bytes(status);
        while (have < wanted) {
            BYTE d = 0;
            if (!next(&d)) {
                return end_track(t);
            }
            if (d >= 0x80) {
                // A status byte ends the message where it stands, as on a
                // MIDI cable: the incomplete message is dropped and the byte
                // read as the event it begins, at the dropped one's time.
                t->pendingStatus = d;
                break;
            }
            data[have++] = d;
        }
        if (have < wanted) {
            t->carried = time;
            continue;
        }
        *ev = MidiEvent{time, status, data[0], data[1], 0};
        return true;
    }
}

// --- finding meta events --------------------------------------------------

// Scans the track from where it stands for a meta event of type, skipping
// everything else. On success the track stands at the event's data and
// *length holds its length; *ticks gets the delta times added up.
bool scan_for_meta(SmfRecord* smf, SmfTrack* t, BYTE type, DWORD* ticks, DWORD* length) {
    auto next = [&](BYTE* b) { return track_byte(smf, t, b); };
    BYTE status = t->metaRunningStatus;
    BYTE pending = 0; // as the event reader's pendingStatus
    DWORD sum = 0;
    bool found = false;
    for (;;) {
        DWORD delta = 0;
        BYTE b = pending;
        pending = 0;
        if (b == 0 && (!track_vlq(smf, t, &delta) || !next(&b))) {
            break;
        }
        sum += delta;
        if (b == 0xFF) {
            BYTE metaType = 0;
            DWORD n = 0;
            if (!next(&metaType) || !track_vlq(smf, t, &n) || n > track_remaining(t)) {
                break;
            }
            if (metaType == type) {
                *length = n;
                found = true;
                break;
            }
            if (metaType == META_END_OF_TRACK) {
                break;
            }
            track_skip(t, n);
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            DWORD n = 0;
            if (!track_vlq(smf, t, &n) || n > track_remaining(t)) {
                break;
            }
            track_skip(t, n);
            continue;
        }
        int wanted = 0;
        if (b < 0x80) {
            if (status == 0) {
                break;
            }
            wanted = smf_data_bytes(status) - 1;
        } else {
            if (b < 0xF0) {
                status = b;
            }
            wanted = smf_data_bytes(b);
        }
        bool cut = false;
        for (int i = 0; i < wanted && !cut; ++i) {
            BYTE d = 0;
            if (!next(&d)) {
                cut = true;
            } else if (d >= 0x80) {
                pending = d;
                break;
            }
        }
        if (cut) {
            break;
        }
    }
    t->metaRunningStatus = status;
    *ticks = sum;
    return found;
}

// --- the track table ------------------------------------------------------

// Finds the "MTrk" chunks of up to count tracks; returns how many there
// are. Each search starts at the end of the chunk before (the header for the
// first track), so that bytes inside a track that happen to spell "MTrk"
// (a text event, a sysex message, notes with running status) are never
// taken for the next chunk; unknown chunks between tracks are stepped over.
// Only a chunk whose length runs past the end of the file has the search
// start at its first data byte instead, so that its successors are still
// found.
WORD locate_tracks(SmfRecord* smf, WORD count) {
    LONG size = _llseek(smf->hFile, 0, 2);
    smf->filePos = SMF_FILE_POS_UNKNOWN;
    uint64_t fileSize = size < 0 ? 0 : static_cast<uint64_t>(size);
    DWORD from = smf->tracksFrom;
    WORD found = 0;
    for (WORD i = 0; i < count; ++i) {
        SmfTrack* t = &smf->tracks[i];
        DWORD start = 0;
        DWORD length = 0;
        if (found == i && find_chunk(smf, SMF_TRACK_ID, from, &start, &length) == Chunk::found) {
            uint64_t end = static_cast<uint64_t>(start) + length;
            t->chunkStart = start;
            t->chunkLength = length;
            t->chunkEnd = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(end);
            from = end <= fileSize ? t->chunkEnd : start;
            ++found;
        } else {
            // A track the file does not hold reads as empty.
            t->chunkStart = 0;
            t->chunkLength = 0;
            t->chunkEnd = 0;
        }
    }
    return found;
}

void reset_tracks(SmfRecord* smf) {
    for (WORD i = 0; i < smf->trackCount; ++i) {
        SmfTrack* t = &smf->tracks[i];
        t->position = t->chunkStart;
        t->cursor = 0;
        t->bytesLeft = 0;
        t->ended = 0;
        t->inSysex = 0;
        t->sysexLeft = 0;
        t->carried = 0;
        t->runningStatus = 0;
        t->pendingStatus = 0;
        t->portMeta = SMF_PORT_UNSEEN;
        t->metaRunningStatus = 0;
        for (int m = 0; m < SMF_META_TYPES; ++m) {
            t->metaPos[m] = t->chunkStart;
            t->metaTime[m] = 0;
        }
    }
    smf->currentTrack = 0;
}

// SMPTE time: the high byte is minus the frame rate (29 stands for 29.97
// drop-frame), the low byte the ticks per frame. Taken as ticks per quarter
// note at 120 quarter notes per minute: ticks per frame x 500000 / d, with
// d the frame length in microseconds.
WORD ticks_per_quarter(WORD division) {
    if ((division & 0x8000) == 0) {
        return division;
    }
    int rate = -static_cast<int>(static_cast<int8_t>(HIBYTE(division)));
    uint64_t ticksPerFrame = LOBYTE(division);
    // d = 1000000 / fps, so the result is ticksPerFrame x fps / 2.
    uint64_t fpsNum = rate == 29 ? 30000 : static_cast<uint64_t>(rate);
    uint64_t fpsDen = rate == 29 ? 1001 : 1;
    return static_cast<WORD>((ticksPerFrame * fpsNum + fpsDen) / (2 * fpsDen));
}

SmfOpenError read_header(SmfRecord* smf) {
    DWORD start = 0;
    DWORD length = 0;
    Chunk chunk = find_chunk(smf, SMF_HEADER_ID, 0, &start, &length);
    if (chunk != Chunk::found) {
        return chunk == Chunk::cut ? SMF_ERR_TRUNCATED_HEADER : SMF_ERR_NO_HEADER;
    }
    // The header's data must be there whole, however long it says it is.
    LONG size = _llseek(smf->hFile, 0, 2);
    smf->filePos = SMF_FILE_POS_UNKNOWN;
    if (size < 0 || static_cast<uint64_t>(start) + length > static_cast<uint64_t>(size)) {
        return SMF_ERR_TRUNCATED_HEADER;
    }
    if (length < SMF_HEADER_MIN) {
        return SMF_ERR_SHORT_HEADER;
    }
    BYTE header[SMF_HEADER_MIN];
    UINT got = 0;
    WORD format = 0;
    WORD tracks = 0;
    WORD division = 0;
    if (!read_at(smf, start, header, sizeof header, &got) || !read_be16(header, got, 0, &format) ||
        !read_be16(header, got, 2, &tracks) || !read_be16(header, got, 4, &division)) {
        return SMF_ERR_TRUNCATED_HEADER;
    }
    smf->format = format == 2 ? 1 : format;
    smf->trackCount = tracks;
    smf->division = ticks_per_quarter(division);
    smf->tracksFrom = start + length;
    return tracks == 0 ? SMF_ERR_NO_TRACKS : SMF_OK;
}

bool allocate_tracks(SmfRecord* smf) {
    for (WORD i = 0; i < smf->trackCount; ++i) {
        SmfTrack* t = &smf->tracks[i];
        t->buffer = static_cast<BYTE*>(smf_alloc(SMF_BUFFER_SIZE));
        if (t->buffer == nullptr) {
            return false;
        }
        t->bufferSize = SMF_BUFFER_SIZE;
    }
    for (WORD i = 0; i < smf->trackCount; ++i) {
        SmfTrack* t = &smf->tracks[i];
        t->metaPos = static_cast<DWORD*>(smf_alloc(SMF_META_TYPES * sizeof(DWORD)));
        t->metaTime = static_cast<DWORD*>(smf_alloc(SMF_META_TYPES * sizeof(DWORD)));
        if (t->metaPos == nullptr || t->metaTime == nullptr) {
            return false;
        }
    }
    smf->metaScratch = static_cast<BYTE*>(smf_alloc(1));
    smf->metaScratchSize = 1;
    return smf->metaScratch != nullptr;
}

// Releases everything a read handle holds (tracks, their blocks, the meta
// scratch block, the table), closes its file and frees the record.
void release_reader(SmfRecord* smf) {
    if (smf->tracks != nullptr) {
        for (WORD i = 0; i < smf->tableSize; ++i) {
            smf_free(smf->tracks[i].metaTime);
            smf_free(smf->tracks[i].metaPos);
            smf_free(smf->tracks[i].buffer);
        }
    }
    smf_free(smf->metaScratch);
    smf_free(smf->tracks);
    if (smf->hFile != HFILE_ERROR) {
        _lclose(smf->hFile);
    }
    smf_free(smf);
}

int16_t open_reader(LPSMFRECORD* record, LPCSTR name, WORD* format) {
    auto* smf = static_cast<SmfRecord*>(smf_alloc(sizeof(SmfRecord)));
    if (smf == nullptr) {
        return refuse(SMF_ERR_MEMORY);
    }
    smf->mode = 'r';
    smf->hFile = OpenFile(name, &smf->fileInfo, OF_READ);
    smf->filePos = 0;
    if (smf->hFile == HFILE_ERROR) {
        release_reader(smf);
        return refuse(SMF_ERR_OPEN);
    }
    SmfOpenError header = read_header(smf);
    if (header != SMF_OK) {
        release_reader(smf);
        return refuse(header);
    }
    // The table has room for every track the header declares, but a header
    // that declares more than the file holds only gets the tracks there are:
    // a few bytes must not make the reader allocate buffers for 65535.
    smf->tableSize = smf->trackCount;
    smf->tracks =
        static_cast<SmfTrack*>(smf_alloc(static_cast<DWORD>(smf->tableSize) * sizeof(SmfTrack)));
    if (smf->tracks == nullptr) {
        release_reader(smf);
        return refuse(SMF_ERR_MEMORY);
    }
    smf->trackCount = locate_tracks(smf, smf->tableSize);
    if (smf->trackCount == 0) {
        release_reader(smf);
        return refuse(SMF_ERR_NO_TRACK_CHUNK);
    }
    // The track count is returned as a 16-bit signed number.
    if (smf->trackCount > SMF_MAX_TRACKS) {
        release_reader(smf);
        return refuse(SMF_ERR_TOO_MANY_TRACKS);
    }
    if (!allocate_tracks(smf)) {
        release_reader(smf);
        return refuse(SMF_ERR_MEMORY);
    }
    reset_tracks(smf);
    if (format != nullptr) {
        *format = smf->format;
    }
    *record = smf;
    return static_cast<int16_t>(smf->trackCount);
}

int16_t reopen(SmfRecord* smf, WORD* format) {
    if (smf->hFile == HFILE_ERROR) {
        UINT style = OF_REOPEN | (smf->mode == 'w' ? OF_WRITE : OF_READ);
        HFILE h = OpenFile(nullptr, &smf->fileInfo, style);
        if (h == HFILE_ERROR) {
            return refuse(SMF_ERR_REOPEN);
        }
        smf->hFile = h;
        if (smf->mode == 'w') {
            if (!smf_reopen_writer(smf)) {
                return refuse(SMF_ERR_REOPEN);
            }
        } else {
            smf->filePos = 0;
        }
    }
    if (format != nullptr) {
        *format = smf->format;
    }
    return static_cast<int16_t>(smf->trackCount);
}

SmfTrack* read_track(LPSMFRECORD smf, WORD track) {
    if (smf == nullptr || smf->mode != 'r' || track >= smf->trackCount ||
        smf->hFile == HFILE_ERROR) {
        return nullptr;
    }
    return &smf->tracks[track];
}

} // namespace

// --- the operations -------------------------------------------------------

extern "C" int16_t OPENSMF(LPSMFRECORD* record, LPCSTR name, WORD* format, WORD mode) {
    g_open_error = SMF_OK;
    if (record == nullptr) {
        return refuse(SMF_ERR_MODE);
    }
    if (*record != nullptr && smf_is_live(*record)) {
        return reopen(*record, format);
    }
    if (mode == 'w') {
        SmfOpenError why = SMF_OK;
        int16_t result = smf_open_writer(record, name, format, &why);
        return result < 0 ? refuse(why) : result;
    }
    if (mode != 'r' || name == nullptr) {
        return refuse(SMF_ERR_MODE);
    }
    return open_reader(record, name, format);
}

extern "C" WORD SMFOPENERROR(void) {
    return g_open_error;
}

extern "C" LPCSTR SMFERRORTEXT(WORD reason) {
    static const char* const ERROR_TEXTS[SMF_ERR_COUNT] = {
        "no error",
        "not a mode for a Standard MIDI File (neither reading nor writing), or no file name",
        "the file cannot be opened for reading",
        "the file cannot be created",
        "not a Standard MIDI File: no MThd chunk",
        "not a Standard MIDI File: the MThd chunk is cut short by the end of the file",
        "not a Standard MIDI File: the MThd chunk holds fewer than 6 bytes",
        "not a usable Standard MIDI File: the header declares no tracks",
        "not a usable Standard MIDI File: no MTrk chunk after the header",
        "out of memory for the Standard MIDI File's buffers",
        "the suspended Standard MIDI File cannot be opened again",
        "not a usable Standard MIDI File: more than 32767 tracks",
    };
    return reason < SMF_ERR_COUNT ? ERROR_TEXTS[reason] : "unknown Standard MIDI File error";
}

extern "C" int16_t REWINDSMF(LPSMFRECORD smf) {
    if (smf == nullptr || smf->mode != 'r' || smf->hFile == HFILE_ERROR) {
        // A write handle has nothing to rewind, and a suspended one cannot
        // look for its chunks.
        return 1;
    }
    locate_tracks(smf, smf->trackCount);
    reset_tracks(smf);
    return 0;
}

extern "C" DWORD READSMF(LPSMFRECORD smf, WORD track, MidiEvent* events, DWORD count) {
    SmfTrack* t = read_track(smf, track);
    if (t == nullptr || events == nullptr) {
        return 0;
    }
    smf->currentTrack = track;
    DWORD n = 0;
    while (n < count) {
        n += fast_channel_events(t, events + n, count - n);
        if (n == count || !decode_event(smf, t, &events[n])) {
            break;
        }
        ++n;
    }
    return n;
}

extern "C" LONG READMETAEVENT(LPSMFRECORD smf, WORD track, WORD type, BYTE** data, DWORD* length) {
    auto none = [&]() -> LONG {
        if (length != nullptr) {
            *length = 0xFFFFFFFFu;
        }
        return -1;
    };
    SmfTrack* t = read_track(smf, track);
    BYTE m = LOBYTE(type);
    if (t == nullptr || m >= SMF_META_TYPES || t->metaPos[m] == SMF_META_NONE) {
        return none();
    }

    // The search uses the track's buffer; the events read by READSMF go on
    // where they stood.
    DWORD resume = t->position;
    track_seek(t, t->metaPos[m]);
    DWORD ticks = 0;
    DWORD n = 0;
    bool found = scan_for_meta(smf, t, m, &ticks, &n);
    if (found && n > smf->metaScratchSize) {
        auto* grown = static_cast<BYTE*>(smf_alloc(n));
        if (grown == nullptr) {
            // The event stays where it is, for a later call to find.
            track_seek(t, resume);
            return none();
        }
        smf_free(smf->metaScratch);
        smf->metaScratch = grown;
        smf->metaScratchSize = n;
    }
    for (DWORD i = 0; found && i < n; ++i) {
        found = track_byte(smf, t, &smf->metaScratch[i]);
    }
    if (!found) {
        t->metaPos[m] = SMF_META_NONE;
        track_seek(t, resume);
        return none();
    }
    t->metaPos[m] = t->position;
    t->metaTime[m] += ticks;
    track_seek(t, resume);
    if (length != nullptr) {
        *length = n;
    }
    if (data != nullptr) {
        *data = n > 0 ? smf->metaScratch : nullptr;
    }
    return static_cast<LONG>(t->metaTime[m]);
}

extern "C" WORD GETSMFRESOLUTION(LPSMFRECORD smf) {
    return (smf != nullptr && smf->mode == 'r') ? smf->division : 0;
}

extern "C" void SUSPENDSMF(LPSMFRECORD smf) {
    if (smf == nullptr || smf->hFile == HFILE_ERROR) {
        return;
    }
    // A writer's filePos keeps saying where writing goes on.
    if (smf->mode == 'w') {
        smf_flush_writer(smf);
    } else {
        smf->filePos = SMF_FILE_POS_UNKNOWN;
    }
    _lclose(smf->hFile);
    smf->hFile = HFILE_ERROR;
}

extern "C" void CLOSESMF(LPSMFRECORD* record) {
    if (record == nullptr || *record == nullptr) {
        return;
    }
    SmfRecord* smf = *record;
    if (smf_is_live(smf)) {
        if (smf->mode == 'w') {
            smf_close_writer(smf);
        } else {
            release_reader(smf);
        }
    }
    *record = nullptr;
}
