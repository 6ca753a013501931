// The merge of the Standard MIDI File loader: the tracks that play on one
// port become one time-ordered track.
//
// The loader reads each track once into memory; all the tracks of a port are
// then merged in one pass (a k-way merge over a loser tree of the tracks'
// next events), so the work grows with the number of events times the log of
// the number of tracks and every event is touched once. A long song is cut
// in two by time and its halves merged side by side, into their places. Ties go to the track
// that comes first in the list (the lower-numbered track), and a track's own
// order is kept, so a system-exclusive message stays in one piece.
#pragma once

#include "shared/records.h"

#include <win16/types.h>

// A file has at most this many tracks that the loader looks at.
constexpr WORD LOADER_MAX_TRACKS = 256;

// One track's events as the reader gives them (delta times).
struct LoaderTrack {
    const MidiEvent* events;
    DWORD count;
};

struct LoaderTracks {
    const LoaderTrack* tracks; // in track order
    WORD count;                // at most LOADER_MAX_TRACKS
    // Times are scaled by ticksOut / ticksIn (for a file finer than the
    // clock can count); 0 / 0 keeps them.
    DWORD ticksOut = 0;
    DWORD ticksIn = 0;
};

// Merges the tracks into out (delta times, as the reader gives them and the
// player takes them), at most capacity events. Returns the number of events
// written.
DWORD loader_merge(const LoaderTracks& tracks, MidiEvent* out, DWORD capacity);
