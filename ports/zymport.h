// ZYMPORT: MIDI output and input ports and the sync clock.
//
// A client opens ports and one clock through the exported operations below,
// hands the output ports 8-byte MidiEvents, reads received events from the
// input ports, and is told about progress by posted window messages
// (MM_MIM_DATA, WM_PORT_REFILL, WM_SYNC_BEAT, WM_SYNC_DONE; numbers in
// shared/records.h).
//
// The records are opaque to clients except MidiOutRecord::clientData (the
// client's own word, never touched here) and the armed bit of
// SyncRecord::syncState, which a player sets directly before it fills the
// output queues for timed play:
//
//     hSync->syncState |= SYNC_ARMED;
//
// Three kinds of caller reach the records: client tasks, the MIDI device
// callbacks and the timer callback. The callbacks run on threads of their
// own without the system lock, so every index, counter and flag word they
// share with task code is a std::atomic with one writer per index (a ring's
// write index belongs to its producer, the read index to its consumer) and
// indivisible increments and decrements for the counts both sides change.
#pragma once

#include "shared/records.h"

#include <win16/mmsystem.h>
#include <win16/types.h>

#include <atomic>
#include <cstdint>

// ---- open flags (OPENMIDIOUT, OPENMIDIIN) ----------------------------------
constexpr DWORD PORTFLAG_SYSEX_COUNT_MASK = 0x000000FFu; // sysex buffers to allocate
constexpr unsigned PORTFLAG_SYSEX_SIZE_SHIFT = 8;        // buffer size code, 64 << code bytes
constexpr unsigned PORTFLAG_QUEUE_SIZE_SHIFT = 12;       // ring size code, 64 << code events
constexpr DWORD PORTFLAG_SYSEX = 0x00010000u;            // system-exclusive transfer on
constexpr DWORD PORTFLAG_SYNC = 0x00020000u;             // clock/transport to or from the clock
constexpr DWORD PORTFLAG_CALLER_MASK = 0x000FFFFFu;      // bits kept from the caller
constexpr DWORD PORTFLAG_STARTED = 0x00100000u;          // input: the port is started
constexpr DWORD PORTFLAG_SYSEX_OUT = 0x00200000u;        // output: sysex still with the device

// Size codes 0..9 give 64..32768; larger codes are taken as 9, since neither
// a 16-bit capacity nor a 16-bit buffer size can hold 65536 or more.
constexpr unsigned PORT_MAX_SIZE_CODE = 9;

// ---- filter masks ------------------------------------------------------------
// One bit per kind of message; a set bit drops that kind. Status 0 (tempo)
// and 0xF7 have no bit and are never dropped.
constexpr DWORD FILTER_SYSEX = 0x00000080u;          // bit 7, also the sysex switch
constexpr DWORD FILTER_TIMING_CLOCK = 0x00004000u;   // 0xF8
constexpr DWORD FILTER_START = 0x00010000u;          // 0xFA
constexpr DWORD FILTER_CONTINUE = 0x00020000u;       // 0xFB
constexpr DWORD FILTER_STOP = 0x00040000u;           // 0xFC
constexpr DWORD FILTER_ACTIVE_SENSING = 0x00100000u; // 0xFE
constexpr DWORD FILTER_INITIAL_OUTPUT = 0x00000000u;
// Undefined messages, tune request, active sensing and system reset.
constexpr DWORD FILTER_INITIAL_INPUT = 0x0038B800u;

// ---- result codes --------------------------------------------------------------
// 0, the MMSYSERR_* and TIMERR_* codes of win16/mmsystem.h, and this one.
constexpr WORD PORTERR_REFUSED = 0xFFFF; // -1: stale handle variable, or MIDIOUT refused

// ---- sync clock state bits (SyncRecord::syncState) ------------------------------
constexpr WORD SYNC_ARMED = 0x0001;
constexpr WORD SYNC_RUNNING = 0x0002;
constexpr WORD SYNC_BUSY = 0x0008;
constexpr WORD SYNC_HOLD = 0x0010;
constexpr WORD SYNC_CLOCK_ARRIVED = 0x0020;
constexpr WORD SYNC_DONE_POSTED = 0x0040;
constexpr WORD SYNC_WAS_RUNNING = 0x0080;

// ---- sync clock modes -------------------------------------------------------------
constexpr WORD SYNCMODE_INTERNAL = 0;
constexpr WORD SYNCMODE_FOLLOW_TRANSPORT = 1; // running follows Start/Continue/Stop
constexpr WORD SYNCMODE_SMPTE30 = 2;
constexpr WORD SYNCMODE_SMPTE30DROP = 3;
constexpr WORD SYNCMODE_SMPTE25 = 4;
constexpr WORD SYNCMODE_SMPTE24 = 5;
constexpr WORD SYNC_KEEP = 0xFFFF; // OPENSYNC: keep the present mode or period
// The device number that names the MIDI mapper, in a port and in the
// framework's device numbers.
constexpr WORD PORT_DEVICE_MAPPER = 0xFFFF;

constexpr WORD SYNC_MAX_RESOLUTION = 960;
constexpr WORD SYNC_TIMECODE_PERIOD = 500;
// Periods one tick step catches up at most (10 s at the 10 ms period).
constexpr DWORD SYNC_MAX_CATCH_UP = 1000;

// ---- records ------------------------------------------------------------------------

struct MidiOutRecord {
    HMIDIOUT hMidiOut;
    HWND hwndClient;
    std::atomic<SyncRecord*> syncRecord;
    WORD deviceId; // PORT_DEVICE_MAPPER is the MIDI mapper
    std::atomic<DWORD> flags;
    std::atomic<DWORD> filters;
    HWND hwndHidden;
    WORD sysexSize;
    std::atomic<WORD> queueWrite; // written by MIDIOUT only
    std::atomic<WORD> queueRead;  // written by the clock's dispatch only
    MidiEvent* queue;             // queueCapacity + 1 slots
    WORD queueCapacity;
    std::atomic<WORD> queueCount;
    std::atomic<WORD> noteTable[128]; // bit n of entry k: key k sounding on channel n
    LPVOID clientData;                // the client's
    MIDIHDR** sysexHeaders;           // NULL-terminated; NULL while sysex is off
    WORD sysexFill;
    std::atomic<WORD> sysexFree;
    WORD sysexTotal;
    DWORD lastTime;

    // The library's own bookkeeping.
    MidiOutRecord* nextOpen;            // the library's list of open output ports
    std::atomic<WORD> callbacksRunning; // device callbacks now inside this record
};

struct MidiInRecord {
    HMIDIIN hMidiIn;
    HWND hwndClient;
    WORD deviceId;
    std::atomic<SyncRecord*> syncRecord;
    std::atomic<DWORD> flags;
    std::atomic<DWORD> filters;
    MidiEvent sysexEvent; // what MIDIIN returns for a sysex byte
    HWND hwndHidden;
    WORD sysexSize;
    std::atomic<WORD> queueWrite; // written by the producers only
    std::atomic<WORD> queueRead;  // written by MIDIIN only
    MidiEvent* queue;             // queueCapacity + 1 slots
    WORD queueCapacity;
    DWORD sysexReadPos;
    DWORD lastTime;
    MIDIHDR** sysexRing; // sysexCount entries; NULL while sysex is off
    WORD sysexCount;
    std::atomic<WORD> ringWrite; // written by the callback only
    std::atomic<WORD> ringRead;  // written by MIDIIN only

    // The library's own bookkeeping.
    std::atomic<WORD> sysexWaiting;     // returned buffers not yet read: tells full from empty
    MidiEvent readEvent;                // what MIDIIN returns for a short message
    std::atomic<DWORD> lostEvents;      // received while the event ring was full
    std::atomic<bool> writing;          // a producer is storing into the event ring
    MidiInRecord* nextOpen;             // the library's list of open input ports
    std::atomic<WORD> callbacksRunning; // device callbacks now inside this record
};

struct SyncRecord {
    HWND hwndClient;
    WORD mode;
    WORD period;
    std::atomic<MidiInRecord*> linkedInput;
    std::atomic<WORD> syncState;
    UINT timerId;
    std::atomic<DWORD> position;
    DWORD beatTicks;
    std::atomic<DWORD> tempo; // microseconds per quarter note * 256
    std::atomic<WORD> resolution;
    // Ticks * tempo units; 64 bits so that any period and resolution fit.
    uint64_t stepNumerator;
    uint64_t stepRemainder;
    MidiOutRecord** outputs; // NULL-terminated
    WORD ticksPerClock;
    DWORD clockTicks;
    DWORD heldTicks;
    DWORD lastClockPosition;
    std::atomic<WORD> pendingSysex;

    // The library's own bookkeeping.
    WORD periodBegun; // timeBeginPeriod succeeded for `period`
    // Timer periods that passed while the busy bit was held, or beyond what
    // one step catches up: counted by the next step.
    std::atomic<DWORD> owedPeriods;
};

using LPMIDIOUTRECORD = MidiOutRecord*;
using LPMIDIINRECORD = MidiInRecord*;
using LPSYNCRECORD = SyncRecord*;

// ---- exported operations -------------------------------------------------------------
extern "C" {

// Library entry and exit; the platform calls them at first load and last unload.
int LIBMAIN(HINSTANCE hInstance, WORD dataSegment, WORD heapSize, LPSTR cmdLine);
int WEP(int exitType);

LRESULT MIDIOUTPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT MIDIINPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

void FREEGLOBALMEM(LPVOID block);

WORD OPENMIDIOUT(MidiOutRecord** variable, HWND hwndClient, WORD deviceId, SyncRecord* sync,
                 DWORD flags);
WORD MIDIOUT(MidiOutRecord* port, const MidiEvent* event);
void FLUSHMIDIOUT(MidiOutRecord* port);
WORD RESETMIDIOUT(MidiOutRecord* port);
void SETMIDIOUTFILTERS(MidiOutRecord* port, DWORD mask);
DWORD GETMIDIOUTFILTERS(MidiOutRecord* port);
WORD CLOSEMIDIOUT(MidiOutRecord** variable);
void MIDIOUTCALLBACK(HANDLE hDevice, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                     DWORD_PTR param2);

WORD OPENMIDIIN(MidiInRecord** variable, HWND hwndClient, WORD deviceId, SyncRecord* sync,
                DWORD flags);
WORD STARTMIDIIN(MidiInRecord* port);
WORD STOPMIDIIN(MidiInRecord* port);
MidiEvent* MIDIIN(MidiInRecord* port);
void SETMIDIINFILTERS(MidiInRecord* port, DWORD mask);
DWORD GETMIDIINFILTERS(MidiInRecord* port);
WORD CLOSEMIDIIN(MidiInRecord** variable);
void MIDIINCALLBACK(HANDLE hDevice, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                    DWORD_PTR param2);

WORD OPENSYNC(SyncRecord** variable, HWND hwndClient, WORD mode, WORD period);
WORD CLOSESYNC(SyncRecord** variable);
void STARTSYNC(SyncRecord* sync);
void STOPSYNC(SyncRecord* sync);
void PAUSESYNC(SyncRecord* sync, WORD silence);
void RESTARTSYNC(SyncRecord* sync);
WORD SETTEMPO(SyncRecord* sync, DWORD microsecondsPerQuarter);
DWORD GETTEMPO(SyncRecord* sync);
void SETRESOLUTION(SyncRecord* sync, WORD ticksPerQuarter);
WORD GETRESOLUTION(SyncRecord* sync);
void SYNCTIMER(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

} // extern "C"
