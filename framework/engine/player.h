// The MFF player: plays the committed tracks of the DllBlock, one per port
// of the output sequence, on the one sync clock, and the fanfare on a single
// port.
//
// The player times nothing itself. It fills each port's queue until the
// port library refuses an event, and fills it again when the library
// reports the queue drained; when every queue has run empty the library
// reports the end. Both reports reach the hidden MIDI window in the host
// task, which calls mff_refill() and mff_song_end().
//
// Every way play stops goes through the clock with silencing (PAUSESYNC
// with silence 1, or STOPSYNC): the port library then turns off what still
// sounds and lifts the sustain pedals, so no note outlives the song.
#pragma once

#include "framework/engine/mff.h"
#include "shared/records.h"

#include <win16/types.h>

// Posted to the notify window, both parameters 0, when a song has ended.
static_assert(ZYM_SONGDONE == 1179);

extern "C" {

// Starts the committed song (fanfare 0), or resumes it after a pause; or
// plays the fanfare on sequence position portIndex (fanfare not 0).
// Nothing happens while a song plays.
void MFFPLAY(DllBlock* block, HWND notify, WORD fanfare, WORD portIndex);
// Pauses a playing song, silencing every port; nothing otherwise.
void MFFPAUSE(DllBlock* block);
// The Play/Pause command.
void PROCESSTOGGLEPLAY(AppBlock* app);
// The Rewind command: the next play starts from the beginning.
void PROCESSREWIND(AppBlock* app);

// Hands the track's events from nextEvent on to the port until it
// refuses one; the number handed over.
DWORD FEEDPORT(MidiOutRecord* port, SeqTrack* track);

} // extern "C"

// The hidden MIDI window's two reports: a port's queue has drained
// (WM_PORT_REFILL), and every queue of the clock has run empty
// (WM_SYNC_DONE).
void mff_refill(DllBlock* block, MidiOutRecord* port);
void mff_song_end(DllBlock* block, SyncRecord* sync);

// Stops whatever plays, song or fanfare, and silences every port: for the
// shutdown, which must leave nothing sounding.
void mff_stop_all(DllBlock* block);
