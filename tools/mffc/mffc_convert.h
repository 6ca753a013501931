// Standard MIDI File to MFF: the conversion behind the mffc tool.
#pragma once

#include "shared/records.h"

#include <string>
#include <vector>

struct MffResult {
    std::vector<MidiEvent> events; // the counted events, then the all-zero padding records
    size_t count = 0;              // events without the padding
};

// Reads path with the framework's SMF reader and converts it to an MFF
// sequence at resolution ticks per quarter note. On failure returns false
// with a one-line reason in *error.
bool mff_from_smf(const std::string& path, DWORD resolution, MffResult* result, std::string* error);

// Sets the sequence's level, `db` decibels from full channel volume at the
// General MIDI default of 100: every channel that sounds a note gets a
// channel volume (controller 7) at the start, after the first tempo record,
// and the volumes the sequence sets itself are scaled with it, so a song
// never inherits a volume the song before it left behind. A channel's
// volume and a note's velocity both attenuate by 40 log10(value / 127) dB
// in a General MIDI synthesizer, so a level that would take a volume past
// 127 raises that channel's velocities by the rest (each at most 127).
// `count` events of `events` are the sequence; the result is padded again.
// False, with the reason in *error, when the volumes make the sequence
// longer than a sequence may be.
bool mff_set_level(double db, MffResult* result, std::string* error);

// The records as the resource stores them: 8 bytes each, little-endian.
std::string mff_bytes(const std::vector<MidiEvent>& events);
