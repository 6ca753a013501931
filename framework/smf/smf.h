// Standard MIDI File reading and writing.
//
// One handle type serves both directions. A read handle turns each track
// into MidiEvents of the form the MFF format and the port library use: one
// event per MIDI message, tempo meta events as tempo events (status 0),
// system-exclusive data as one event per byte, every other meta event folded
// away with its delta time carried to the next event. A write handle turns
// MidiEvents back into a Standard MIDI File 1.0, one "MTrk" chunk per run of
// events for one track number.
//
// Every block a handle owns is a locked global memory block; every file
// access goes through the kernel's file calls, so a handle can give its file
// up for a while (SUSPENDSMF) and pick it up again (OPENSMF on the same
// variable).
#pragma once

#include "shared/records.h"

#include <win16/kernel.h>

#include <cstdint>

constexpr DWORD SMF_BUFFER_SIZE = 8192;
constexpr int SMF_META_TYPES = 128;
constexpr DWORD SMF_META_NONE = 0xFFFFFFFFu;
constexpr WORD SMF_NO_TRACK = 0xFFFF;
constexpr WORD SMF_DEFAULT_DIVISION = 480;
// OPENSMF returns the track count as a 16-bit signed number.
constexpr WORD SMF_MAX_TRACKS = 32767;

// Reading state of one track chunk.
// SmfTrack.portMeta before the event reader has met a MIDI port meta event,
// and for one that names no port; any other value is the port named.
constexpr WORD SMF_PORT_UNSEEN = 0xFFFF;
constexpr WORD SMF_PORT_NONE = 0xFFFE;

struct SmfTrack {
    DWORD chunkLength;  // from the chunk's header
    BYTE runningStatus; // last status byte seen by the event reader
    BYTE* buffer;       // SMF_BUFFER_SIZE bytes of the file
    DWORD bufferSize;
    DWORD cursor;           // offset of the next byte within buffer
    DWORD position;         // file position of the next byte
    DWORD bytesLeft;        // valid bytes in buffer after cursor
    DWORD sysexLeft;        // bytes of the current sysex packet still to deliver
    BYTE metaRunningStatus; // running status kept by the meta-event search
    DWORD* metaPos;         // per meta type: where its next search starts, or SMF_META_NONE
    WORD ended;             // the track's end has been read
    WORD inSysex : 1;       // a sysex message is open
    DWORD carried;          // delta time of folded meta events, added to the next event
    DWORD* metaTime;        // per meta type: time of the last event of that type returned
    DWORD chunkStart;       // file position of the chunk's first data byte
    DWORD chunkEnd;         // file position just after the chunk's data (clamped to 32 bits)
    BYTE pendingStatus;     // a status byte that cut the last message short: the next event's,
                            // with no delta time of its own; 0 when there is none
    WORD portMeta;          // what the event reader found of the first MIDI port meta event:
                            // SMF_PORT_UNSEEN, SMF_PORT_NONE (one without its data byte) or
                            // the port it names
};

struct SmfRecord {
    BYTE mode;   // 'r' or 'w'
    HFILE hFile; // HFILE_ERROR while suspended
    WORD format;
    WORD trackCount;   // tracks of the file (reading) or chunks begun (writing)
    WORD division;     // ticks per quarter note
    OFSTRUCT fileInfo; // lets OPENSMF open the file again after SUSPENDSMF
    SmfTrack* tracks;  // reading: trackCount entries
    WORD currentTrack; // reading: track read last; writing: track being written
    BYTE* metaScratch; // reading: data of the last meta event read
    DWORD filePos;     // where the file stands: after the last read, or where writing goes on

    // Writing.
    DWORD chunkStart;   // file position of the current "MTrk" header; 0 before the first
    DWORD chunkBytes;   // data bytes written into the current chunk
    BYTE runningStatus; // status of the last channel message written; 0: next carries its own
    DWORD sysexLength;  // bytes collected for the open sysex packet
    DWORD sysexCapacity;
    BYTE* sysexBuffer; // the collection block; null when no packet is open

    // Bookkeeping of this implementation.
    DWORD metaScratchSize;   // bytes at metaScratch
    WORD tableSize;          // entries allocated at tracks (the count the header declared)
    DWORD writeCarried;      // delta time of events that could not be written, added to the next
    WORD sysexContinues : 1; // a message was cut short by another event: its next byte opens an F7
                             // packet
    DWORD tracksFrom;        // reading: file position just after the header chunk
    BYTE* writeBuffer;       // writing: bytes not yet in the file, which end at filePos
    DWORD writeBuffered;     // bytes at writeBuffer
};

// Why OPENSMF refused a file.
enum SmfOpenError : WORD {
    SMF_OK = 0,
    SMF_ERR_MODE,             // a mode other than 'r' and 'w', or no file name
    SMF_ERR_OPEN,             // the file cannot be opened for reading
    SMF_ERR_CREATE,           // the file cannot be created
    SMF_ERR_NO_HEADER,        // no "MThd" chunk
    SMF_ERR_TRUNCATED_HEADER, // the "MThd" chunk ends before its length or its data
    SMF_ERR_SHORT_HEADER,     // the "MThd" chunk holds fewer than 6 bytes
    SMF_ERR_NO_TRACKS,        // the header declares no tracks
    SMF_ERR_NO_TRACK_CHUNK,   // no "MTrk" chunk after the header
    SMF_ERR_MEMORY,           // out of memory
    SMF_ERR_REOPEN,           // a suspended handle's file cannot be opened again
    SMF_ERR_TOO_MANY_TRACKS,  // more tracks than the 16-bit signed track count holds
    SMF_ERR_COUNT
};

using LPSMFRECORD = SmfRecord*;

extern "C" {

// Opens name for reading ('r') or writing ('w') into *record. Reading:
// returns the number of tracks and stores the format (2 reads as 1) through
// format; writing: creates the file, takes the format from *format and
// returns 0. -1 on failure, with nothing left allocated or open. When
// *record already holds a live handle (after SUSPENDSMF) its file is opened
// again instead.
int16_t OPENSMF(LPSMFRECORD* record, LPCSTR name, WORD* format, WORD mode);

// Why the calling task's last OPENSMF returned -1 (an SmfOpenError); SMF_OK
// after one that succeeded.
WORD SMFOPENERROR(void);

// A one-line text for an SmfOpenError, naming the format and the fault; an
// unknown code has a text too.
LPCSTR SMFERRORTEXT(WORD reason);

// Puts every track of a read handle back at its first event: 0. A write
// handle gives 1.
int16_t REWINDSMF(LPSMFRECORD record);

// Decodes up to count events of track into events, continuing where the
// last call for that track stopped. Fewer than count means the track has
// ended. 0 for a write handle or a track outside the file.
DWORD READSMF(LPSMFRECORD record, WORD track, MidiEvent* events, DWORD count);

// Finds the next meta event of type (low 8 bits, below 128) in track: stores
// its data (valid until the next call; null for no data) and length, and
// returns its time in ticks from the start of the track. -1, with -1 as the
// length, when there is no further one.
LONG READMETAEVENT(LPSMFRECORD record, WORD track, WORD type, BYTE** data, DWORD* length);

// Ticks per quarter note of a read handle; 0 for a write handle.
WORD GETSMFRESOLUTION(LPSMFRECORD record);

// Closes the file but keeps the handle, for OPENSMF to open it again.
void SUSPENDSMF(LPSMFRECORD record);

// Finishes a written file, closes the file, releases the handle and sets
// *record to null.
void CLOSESMF(LPSMFRECORD* record);

// Writes count events into track (a new chunk begins whenever the track
// number changes). Returns the number taken; 0 for a read handle.
DWORD WRITESMF(LPSMFRECORD record, WORD track, const MidiEvent* events, DWORD count);

// Writes one meta event of type into track, its data length given by the
// type. 0, or -1 when the data could not be written whole.
int16_t WRITEMETAEVENT(LPSMFRECORD record, WORD track, WORD type, const void* data, DWORD delta);

// Sets the ticks per quarter note of a written file: the new value, or 0
// (and no change) for a read handle.
WORD SETSMFRESOLUTION(LPSMFRECORD record, WORD division);

} // extern "C"
