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

constexpr WORD SMF_META_PORT = 0x21;
// Events read from a track at a time while counting.
constexpr DWORD LOADER_COUNT_CHUNK = 8000;
constexpr UINT DROP_NAME_SIZE = 261; // 260 characters and the terminator

namespace {

// What one load holds; everything here is released at its end.
struct Load {
    SmfRecord* smf = nullptr;
    WORD trackCount = 0;
    BYTE trackPort[LOADER_MAX_TRACKS] = {};
    WORD highest = 0;
    MidiEvent* readBuffer = nullptr;
    MidiEvent* mergeWork = nullptr;
};

void release(Load& load) {
    if (load.smf) {
        CLOSESMF(&load.smf);
    }
    mff_free_events(load.readBuffer);
    mff_free_events(load.mergeWork);
    load.readBuffer = nullptr;
    load.mergeWork = nullptr;
}

DWORD read_track(void* context, WORD track, MidiEvent* events, DWORD count) {
    return READSMF(static_cast<SmfRecord*>(context), track, events, count);
}

void assign_ports(Load& load) {
    for (WORD t = 0; t < load.trackCount; ++t) {
        BYTE* data = nullptr;
        DWORD length = 0;
        // A port event without its data byte names no port.
        if (READMETAEVENT(load.smf, t, SMF_META_PORT, &data, &length) >= 0 && data && length >= 1) {
            load.trackPort[t] = data[0];
            if (data[0] > load.highest) {
                load.highest = data[0];
            }
        }
    }
    if (load.highest > LOADER_MAX_POSITION) {
        load.highest = LOADER_MAX_POSITION;
    }
}

// Counts the events of every track on a position the sequence can have;
// the largest number of tracks on one position.
WORD count_events(Load& load, DllBlock* block) {
    WORD perPosition[LOADER_MAX_POSITION + 1] = {};
    for (WORD t = 0; t < load.trackCount; ++t) {
        const BYTE position = load.trackPort[t];
        if (position > LOADER_MAX_POSITION) {
            continue;
        }
        ++perPosition[position];
        DWORD n = 0;
        do {
            n = READSMF(load.smf, t, load.readBuffer, LOADER_COUNT_CHUNK);
            block->seqTracks[position].pendingCount += n;
        } while (n == LOADER_COUNT_CHUNK);
    }
    WORD most = 0;
    for (WORD n : perPosition) {
        most = n > most ? n : most;
    }
    return most;
}

WORD merge_position(Load& load, SeqTrack& track, WORD position, WORD division) {
    if (REWINDSMF(load.smf) != 0) {
        return LOADERR_REWIND;
    }
    if (track.pendingCount == 0) {
        return 0;
    }
    WORD tracks[LOADER_MAX_TRACKS];
    WORD count = 0;
    for (WORD t = 0; t < load.trackCount; ++t) {
        if (load.trackPort[t] == position) {
            tracks[count++] = t;
        }
    }
    track.pendingEvents = ALLOCHPMBUFFER(track.pendingCount);
    if (!track.pendingEvents) {
        return LOADERR_MEMORY;
    }
    LoaderTracks sources{read_track, load.smf, tracks, count};
    if (division > SYNC_MAX_RESOLUTION) {
        sources.ticksOut = SYNC_MAX_RESOLUTION;
        sources.ticksIn = division;
    }
    track.pendingCount =
        loader_merge(sources, load.mergeWork, track.pendingEvents, track.pendingCount);
    return 0;
}

WORD load_file(Load& load, AppBlock* app, LPCSTR path) {
    DllBlock* block = app->dllBlock;
    if (!loader_name_ok(path)) {
        return LOADERR_NAME;
    }
    WORD format = 0;
    const int16_t tracks = OPENSMF(&load.smf, path, &format, 'r');
    if (tracks < 0) {
        load.smf = nullptr;
        return SMFOPENERROR() == SMF_ERR_TOO_MANY_TRACKS ? LOADERR_TRACKS : LOADERR_NOT_SMF;
    }
    load.trackCount = static_cast<WORD>(tracks) < LOADER_MAX_TRACKS ? static_cast<WORD>(tracks)
                                                                    : LOADER_MAX_TRACKS;
    INITTEMPMFFVARS(app);
    load.readBuffer = ALLOCHPMBUFFER(LOADER_COUNT_CHUNK);
    if (!load.readBuffer) {
        return LOADERR_MEMORY;
    }
    assign_ports(load);
    const WORD most = count_events(load, block);
    DWORD largest = 0;
    for (const SeqTrack& track : block->seqTracks) {
        largest = track.pendingCount > largest ? track.pendingCount : largest;
    }
    // A file without a single event has nothing to play; it is refused as
    // a buffer of no events would be.
    if (largest == 0) {
        return LOADERR_MEMORY;
    }
    load.mergeWork = ALLOCHPMBUFFER(DWORD{most} * LOADER_MERGE_CHUNK);
    if (!load.mergeWork) {
        return LOADERR_MEMORY;
    }
    // The clock counts at most 960 ticks per quarter note; a finer file is
    // played at 960 with its times scaled, instead of at a wrong speed.
    const WORD division = GETSMFRESOLUTION(load.smf);
    for (WORD j = 0; j <= load.highest; ++j) {
        const WORD error = merge_position(load, block->seqTracks[j], j, division);
        if (error) {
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
        _DLLWRITEMSG(appName, block->hInstance, DLLMSG_ERROR, error);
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
