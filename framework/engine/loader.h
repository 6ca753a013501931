// Standard MIDI Files as songs: every track of the file, read with the SMF
// reader, goes to the output-sequence position its MIDI port meta event
// names (position 0 without one); the tracks of a position are merged into
// one time-ordered track, installed as the pending tracks and committed.
#pragma once

#include "shared/records.h"

#include <win16/shell.h>
#include <win16/types.h>

// Messages of the framework's string table shown when a load fails.
constexpr WORD LOADERR_NAME = 1102;    // "Invalid MIDI file name"
constexpr WORD LOADERR_NOT_SMF = 1034; // "Not a valid MIDI format file"
constexpr WORD LOADERR_MEMORY = 1032;  // "Cannot allocate memory for MFF track(s)"
constexpr WORD LOADERR_TRACKS = 1036;  // "Too many tracks in the MIDI file..."
constexpr WORD LOADERR_REWIND = 1084;  // "Cannot load MFF--rewind failed"

// The highest sequence position a track can play on.
constexpr WORD LOADER_MAX_POSITION = 9;

extern "C" {

// Loads path as the song; plays it at once when play is not 0 (notify is
// then the window told of its end). 0 on success, else the id of the
// message shown in an error box captioned appName; the song that was
// installed stays installed then.
WORD PROCLOADMFF(AppBlock* app, HWND notify, LPCSTR appName, LPCSTR path, WORD play);

// A file dropped on a window becomes the playing song, if the ports are
// open; 0. The caller finishes the drop.
WORD PROCDROPFILES(HDROP drop, AppBlock* app, HWND notify, LPCSTR appName);

} // extern "C"

// The name check: longer than four characters, ending in .MID or .MFF in
// any case.
bool loader_name_ok(LPCSTR path);
