// How MIDI bytes become JACK MIDI events and back, without a server: the
// backend's arithmetic, kept apart so that it can be tested from tables.
//
// A JACK MIDI event is one complete message: a status byte and its data, a
// whole system-exclusive message from 0xF0 to 0xF7, or one real-time byte,
// with no running status between events; MessageFramer makes such messages
// of what long buffers carry.
#pragma once

#include "mmsystem/midi_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace win16::mmsystem {

// The device name of a JACK port: its full name ("client:port") when that
// fits a product name (31 bytes). A longer one keeps its first bytes, cut on
// a UTF-8 boundary, and ends in '~' and four hex digits of a hash of the
// whole name, so that two long names with the same beginning stay two
// devices with two port ids, and a port keeps its name from run to run.
std::string jack_device_name(const std::string& full_name);

// The bytes of one short message as a JACK event carries them (no running
// status): the status and the data bytes its length calls for.
size_t short_event_bytes(const ShortMessage& message, uint8_t out[3]);

// Where in a process cycle an event goes. The event was handed over at
// frame `sent_frame` (the server's frame clock at that moment); it is played
// one period later, so that the spacing of events survives the period they
// wait in. cycle_start is the first frame of the cycle being filled, period
// its length, and `floor` the offset of the event written before it in this
// cycle (events in a buffer must not go back in time). Returns the offset,
// or `period` when the event belongs to a later cycle; a late event goes at
// the earliest offset it may take.
uint32_t cycle_offset(uint32_t sent_frame, uint32_t cycle_start, uint32_t period, uint32_t floor);

} // namespace win16::mmsystem
