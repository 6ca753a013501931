#include "mmsystem/settings.h"

#include "kernel/session.h"
#include "win16/kernel.h"

#include <cstdlib>

namespace win16::mmsystem {

std::string midi_setting(const char* key) {
    char value[1024] = {};
    GetProfileString("MIDI", key, "", value, sizeof value);
    return value;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void midi_debug(std::string_view line) {
    std::string text = "mmsystem: ";
    text += line;
    kernel::debug_output(kernel::DebugCategory::Mmsystem, text);
}

bool midi_debug_enabled() {
    return kernel::debug_enabled(kernel::DebugCategory::Mmsystem);
}

} // namespace win16::mmsystem
