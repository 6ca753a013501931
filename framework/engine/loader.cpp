#include "framework/engine/loader.h"

#include "framework/engine/loader_merge.h"
#include "framework/engine/mff.h"
#include "framework/engine/player.h"
#include "framework/engine/player_imports.h"
#include "framework/smf/smf.h"
#include "ports/zymport.h"

#include <win16/kernel.h>
#include <win16/user.h>

#include <cctype>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

// What a track's buffer holds at first: as many events as the track has
// bytes (no event is shorter than a byte), up to this many; a longer track
// grows it.
constexpr DWORD LOADER_FIRST_RESERVE = DWORD{1} << 22;
// The most events one position can hold (its buffer is one global block).
constexpr DWORD LOADER_MAX_EVENTS = 0xFFFFFFFFu / sizeof(MidiEvent);
constexpr UINT DROP_NAME_SIZE = 261;      // 260 characters and the terminator
constexpr UINT LOADERR_WHICH_FILE = 1106; // the file, the error's text and why

namespace {

constexpr const char* kNoMemory = "there is not enough memory for the song's events";

// Storage for a track's events. It is left uninitialised: the reader writes
// every event the count covers, and pages it never reaches are never
// touched.
struct FreeEvents {
    void operator()(MidiEvent* events) const { std::free(events); }
};
using EventStorage = std::unique_ptr<MidiEvent, FreeEvents>;

EventStorage allocate_events(DWORD count) {
    return EventStorage(static_cast<MidiEvent*>(std::malloc(size_t{count} * sizeof(MidiEvent))));
}

// Maps the pages of events[0, count) in one call instead of one fault each,
// before they are written. Only advice: where the kernel does not take it
// the pages fault in as they are written.
void prefault(MidiEvent* events, DWORD count) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(events) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(events + count) + page - 1) & ~(page - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
}

// Events decoded at a time into a track's storage: its pages are mapped a
// step ahead, never more than a step beyond the track's end.
constexpr DWORD LOADER_READ_STEP = 1 << 16;

struct TrackEvents {
    EventStorage data;
    DWORD count = 0;
};

// What one load holds; everything here is released at its end.
struct Load {
    // Why the file was refused, for the message beside the error's text.
    const char* detail = "";
    SmfRecord* smf = nullptr;
    WORD trackCount = 0;
    BYTE trackPort[LOADER_MAX_TRACKS] = {};
    WORD highest = 0;
    // Each track's events, read once: the merge takes them from here.
    TrackEvents events[LOADER_MAX_TRACKS];
};

void release(Load& load) {
    if (load.smf) {
        CLOSESMF(&load.smf);
    }
}

// Reads the whole track; false when memory runs out or the track holds more
// events than one buffer can.
bool read_whole_track(Load& load, WORD track) {
    TrackEvents& events = load.events[track];
    const DWORD bytes = load.smf->tracks[track].chunkLength;
    DWORD capacity = std::min(bytes, LOADER_FIRST_RESERVE - 1) + 1;
    events.data = allocate_events(capacity);
    for (;;) {
        if (!events.data) {
            return false;
        }
        const DWORD room = std::min(capacity - events.count, LOADER_READ_STEP);
        MidiEvent* const at = events.data.get() + events.count;
        prefault(at, room);
        const DWORD n = READSMF(load.smf, track, at, room);
        events.count += n;
        if (events.count > LOADER_MAX_EVENTS) {
            return false;
        }
        if (n < room) {
            break;
        }
        if (events.count < capacity) {
            continue;
        }
        // The file's chunk length was too small for what it held: grow.
        capacity = events.count * 2;
        EventStorage grown = allocate_events(capacity);
        if (grown) {
            std::memcpy(grown.get(), events.data.get(), events.count * sizeof(MidiEvent));
        }
        events.data = std::move(grown);
    }
    return true;
}

// Reads every track and places it on the position its first MIDI port
// event names (0 without one; a port event without its data byte names no
// port); a track on a position the sequence cannot have is dropped. Counts
// each position's events; false when memory runs out.
bool read_tracks(Load& load, DllBlock* block) {
    for (WORD t = 0; t < load.trackCount; ++t) {
        if (!read_whole_track(load, t)) {
            return false;
        }
        const WORD port = load.smf->tracks[t].portMeta;
        const WORD position = port == SMF_PORT_UNSEEN || port == SMF_PORT_NONE ? 0 : port;
        load.trackPort[t] = static_cast<BYTE>(position);
        if (position > LOADER_MAX_POSITION) {
            load.events[t] = {};
            continue;
        }
        load.highest = std::max(load.highest, position);
        DWORD& total = block->seqTracks[position].pendingCount;
        if (load.events[t].count > LOADER_MAX_EVENTS - total) {
            return false;
        }
        total += load.events[t].count;
    }
    return true;
}

WORD merge_position(Load& load, SeqTrack& track, WORD position, WORD division) {
    if (track.pendingCount == 0) {
        return 0;
    }
    LoaderTrack tracks[LOADER_MAX_TRACKS];
    WORD count = 0;
    for (WORD t = 0; t < load.trackCount; ++t) {
        if (load.trackPort[t] == position) {
            tracks[count++] = {load.events[t].data.get(), load.events[t].count};
        }
    }
    track.pendingEvents = ALLOCHPMBUFFER(track.pendingCount);
    if (!track.pendingEvents) {
        return LOADERR_MEMORY;
    }
    // The merge writes every event of the buffer.
    prefault(track.pendingEvents, track.pendingCount);
    LoaderTracks sources{tracks, count};
    if (division > SYNC_MAX_RESOLUTION) {
        sources.ticksOut = SYNC_MAX_RESOLUTION;
        sources.ticksIn = division;
    }
    track.pendingCount = loader_merge(sources, track.pendingEvents, track.pendingCount);
    // The events are in the song now.
    for (WORD t = 0; t < load.trackCount; ++t) {
        if (load.trackPort[t] == position) {
            load.events[t] = {};
        }
    }
    return 0;
}

WORD load_file(Load& load, AppBlock* app, LPCSTR path) {
    DllBlock* block = app->dllBlock;
    if (!loader_name_ok(path)) {
        load.detail = "a MIDI file's name ends in .mid or .mff";
        return LOADERR_NAME;
    }
    WORD format = 0;
    const int16_t tracks = OPENSMF(&load.smf, path, &format, 'r');
    if (tracks < 0) {
        load.smf = nullptr;
        load.detail = SMFERRORTEXT(SMFOPENERROR());
        return SMFOPENERROR() == SMF_ERR_TOO_MANY_TRACKS ? LOADERR_TRACKS : LOADERR_NOT_SMF;
    }
    load.trackCount = static_cast<WORD>(tracks) < LOADER_MAX_TRACKS ? static_cast<WORD>(tracks)
                                                                    : LOADER_MAX_TRACKS;
    INITTEMPMFFVARS(app);
    if (!read_tracks(load, block)) {
        load.detail = kNoMemory;
        return LOADERR_MEMORY;
    }
    DWORD largest = 0;
    for (const SeqTrack& track : block->seqTracks) {
        largest = track.pendingCount > largest ? track.pendingCount : largest;
    }
    // A file without a single event has nothing to play; it is refused as
    // a buffer of no events would be.
    if (largest == 0) {
        load.detail = "the file holds no MIDI events; it may be cut short";
        return LOADERR_MEMORY;
    }
    // The clock counts at most 960 ticks per quarter note; a finer file is
    // played at 960 with its times scaled, instead of at a wrong speed.
    const WORD division = GETSMFRESOLUTION(load.smf);
    for (WORD j = 0; j <= load.highest; ++j) {
        const WORD error = merge_position(load, block->seqTracks[j], j, division);
        if (error) {
            load.detail = kNoMemory;
            return error;
        }
    }
    // Positions above the highest one counted no events (their tracks are
    // skipped), so nothing is pending there.
    block->resolution = division > SYNC_MAX_RESOLUTION ? SYNC_MAX_RESOLUTION : division;
    return 0;
}

} // namespace

bool loader_name_ok(LPCSTR path) {
    const int length = lstrlen(path);
    if (length <= 4 || path[length - 4] != '.') {
        return false;
    }
    char ending[4];
    for (int i = 0; i < 3; ++i) {
        ending[i] =
            static_cast<char>(std::toupper(static_cast<unsigned char>(path[length - 3 + i])));
    }
    ending[3] = '\0';
    return lstrcmp(ending, "MID") == 0 || lstrcmp(ending, "MFF") == 0;
}

extern "C" WORD PROCLOADMFF(AppBlock* app, HWND notify, LPCSTR appName, LPCSTR path, WORD play) {
    DllBlock* block = app->dllBlock;
    const HCURSOR previous = SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
    Load load;
    const WORD error = load_file(load, app, path);
    release(load);
    if (error) {
        for (SeqTrack& track : block->seqTracks) {
            mff_free_events(track.pendingEvents);
            track.pendingEvents = nullptr;
            track.pendingCount = 0;
        }
        SetCursor(previous);
        // What went wrong with which file: the error's own text (which a
        // program may override by its number), then why.
        char what[256];
        if (LoadString(block->hInstance, error, what, sizeof what) == 0) {
            what[0] = '\0';
        }
        _DLLWRITEMSG(appName, block->hInstance, DLLMSG_ERROR, LOADERR_WHICH_FILE, path, what,
                     load.detail);
        return error;
    }
    lstrcpyn(block->currentFile, path, sizeof block->currentFile);
    PROCGOODMFF(app);
    if (play) {
        MFFPLAY(block, notify, 0, 0);
        player_update_transport(app);
    }
    SetCursor(previous);
    return 0;
}

extern "C" WORD PROCDROPFILES(HDROP drop, AppBlock* app, HWND notify, LPCSTR appName) {
    if (!app->dllBlock->portsOpen) {
        return 0;
    }
    char name[DROP_NAME_SIZE];
    if (DragQueryFile(drop, 0, name, DROP_NAME_SIZE) > 0) {
        PROCLOADMFF(app, notify, appName, name, 1);
    }
    return 0;
}
