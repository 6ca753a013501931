// The framework library's own data and the helpers its parts share.
//
// One copy per session, in the library's data: set up by the library entry
// (never by static initialisers, so that every session starts clean) and
// shared by every task that uses the library. Only task code touches it,
// and each handler runs whole, so it needs no lock.
#pragma once

#include "shared/records.h"

#include <win16/types.h>

#include <cstddef>

constexpr int CORE_PATH_SIZE = 260;
constexpr int SYS_COLOR_COUNT = 21;

struct CoreLibrary {
    HINSTANCE instance;
    char taskExePath[CORE_PATH_SIZE]; // the host program image on disk
    HINSTANCE hostInstance;           // what WinExec returned for it
    WORD logPixelsX;
    WORD logPixelsY;
    WORD sysColorIndices[SYS_COLOR_COUNT];
    WORD outputDeviceIds[SEQ_MAX_PORTS];
    DllBlock* block;
    // The settings were read from ZYMMIDI.INI, so saving them at the end
    // writes back what was read (and what changed since), never the empty
    // state of an initialisation that stopped before reading them.
    bool settingsLoaded;
    // What the user did not change is saved as it was read: the sequence
    // text and the thru input's id as ZYMMIDI.INI gave them (a port that is
    // absent for one run keeps its place), and what they became at start-up,
    // to tell a change by the user from the start-up's own fallbacks.
    char sequenceRead[sizeof(DllBlock::outputSequence)];
    char sequenceStarted[sizeof(DllBlock::outputSequence)];
    bool thruInSaved; // ZYMMIDI.INI has an InThru
    WORD thruInRead;
    WORD thruInStarted;
    // The client whose TERMDLL asked the host task to end.
    HTASK endingClient;
    // Set by the panic around its reopening: TASKOPENOUT then keeps the
    // ports that open and notes, by position, the error of each that did
    // not (0 for the ports that opened).
    bool keepOpenedPorts;
    WORD openErrors[SEQ_MAX_PORTS];
};

extern CoreLibrary g_core;

// The library entry and exit routines of the module descriptor.
int zymcore_lib_main(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR cmdLine);
int zymcore_wep(int exitKind);

// Shows string id of the library's string table in a task-modal error box
// with the stop icon and a beep.
int core_error_box(LPCSTR caption, UINT id);

// The host program image in the private runtime directory: written whole
// into path (CORE_PATH_SIZE bytes) from the library's resource; false when
// the directory is not private to this user or the file cannot be created
// as a new file of our own. A directory refused for what it is leaves a
// sentence naming it and the cause in why (why_size bytes), else why is
// empty.
bool write_host_image(HINSTANCE library, char* path, char* why, int why_size);
// Deletes the image and its session directory; only a file of our own.
void remove_host_image(const char* path);

// The sync clock's period in milliseconds from ZYMMIDI.INI [Options]
// ClockPeriod: 1 to 10, anything else gives 10.
WORD configured_clock_period();
