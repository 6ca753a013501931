// Where the synthesizer's General MIDI SoundFont comes from.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace win16::mmsystem {

// In order: WIN.INI [MIDI] SoundFont, $ZYM_SOUNDFONT, then the places where
// Debian's SoundFont packages put theirs.
std::vector<std::string> soundfont_candidates();

// The first candidate that is a SoundFont file. A named file that is
// missing or not a SoundFont is reported to the debug output and passed
// over; when none is found the debug output names the packages that
// provide one.
std::optional<std::string> find_soundfont();

} // namespace win16::mmsystem
