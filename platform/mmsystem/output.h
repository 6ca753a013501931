// Open MIDI output devices: the buffer protocol, wire time, note tracking
// and notifications behind the midiOut* calls.
#pragma once

#include "mmsystem/driver.h"

namespace win16::mmsystem {

// A driver that kept long buffers back (send_long returned false) lets
// them go: each completes when its wire time is over, or at once if that
// has passed.
void release_held_buffers(const OutputDevice* device);

// Long messages travel at MIDI's 31250 baud: ten bits, 320 µs, a byte.
constexpr uint64_t kMicrosecondsPerByte = 320;

} // namespace win16::mmsystem
