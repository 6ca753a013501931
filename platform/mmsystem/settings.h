// What the MIDI devices read from the session: WIN.INI [MIDI] settings,
// the environment, and the debug output they report to.
#pragma once

#include <string>
#include <string_view>

namespace win16::mmsystem {

// The value of a key of WIN.INI's [MIDI] section, "" when absent.
std::string midi_setting(const char* key);

// An environment variable, "" when unset.
std::string environment(const char* name);

// One diagnostic line to the session's debug output.
void midi_debug(std::string_view line);
// Whether ZYM_DEBUG asks for the MIDI devices' lines.
bool midi_debug_enabled();

} // namespace win16::mmsystem
