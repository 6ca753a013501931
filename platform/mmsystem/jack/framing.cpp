#include "mmsystem/jack/framing.h"

#include "mmsystem/driver.h"

#include <cstdio>

namespace win16::mmsystem {

std::string jack_device_name(const std::string& full_name) {
    constexpr size_t kMax = MAXPNAMELEN - 1;
    if (full_name.size() <= kMax) {
        return full_name;
    }
    // FNV-1a over the whole name; 16 bits of it are plenty to tell apart
    // the few long names that share a beginning.
    uint32_t hash = 2166136261u;
    for (const char c : full_name) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "~%04X", (hash ^ (hash >> 16)) & 0xFFFF);
    // Cut where a character begins, never inside one.
    size_t cut = kMax - 5;
    while (cut > 0 && (static_cast<uint8_t>(full_name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::string name = full_name.substr(0, cut);
    return name + tail;
}

size_t short_event_bytes(const ShortMessage& message, uint8_t out[3]) {
    const int length = message_length(message.status);
    out[0] = message.status;
    out[1] = message.data1;
    out[2] = message.data2;
    return length > 0 ? static_cast<size_t>(length) : 1;
}

uint32_t cycle_offset(uint32_t sent_frame, uint32_t cycle_start, uint32_t period, uint32_t floor) {
    // Frame counters wrap; the difference read as signed is right across
    // the wrap.
    const auto offset = static_cast<int32_t>(sent_frame + period - cycle_start);
    if (offset >= static_cast<int32_t>(period)) {
        return period;
    }
    if (offset < static_cast<int32_t>(floor)) {
        return floor;
    }
    return static_cast<uint32_t>(offset);
}

} // namespace win16::mmsystem
