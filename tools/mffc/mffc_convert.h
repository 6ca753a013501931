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

// The records as the resource stores them: 8 bytes each, little-endian.
std::string mff_bytes(const std::vector<MidiEvent>& events);
