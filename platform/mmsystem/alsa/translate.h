// MIDI messages to and from the sequencer's events, without a sequencer.
//
// The sequencer carries messages as typed events (a note-on with its
// channel, key and velocity), never as bytes, so there is no running status
// on either side: what goes out is each message whole (MessageFramer makes
// them of long buffers), and what comes in becomes a message with its
// status byte. Only the kinds and data fields are set here; the sender
// addresses the event.
#pragma once

#include "mmsystem/midi_bytes.h"

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

namespace win16::mmsystem {

// A short message (also one real-time byte) as an event; false for bytes
// the sequencer has no event for (the undefined 0xF4, 0xF5, 0xF9, 0xFD, a
// lone 0xF7) and for a status byte without its data.
bool seq_event_from_message(const uint8_t* bytes, size_t size, snd_seq_event_t& event);

// A whole system-exclusive message as a variable-length event that points
// at the bytes (they must outlive the event's sending).
void seq_event_from_sysex(const uint8_t* bytes, size_t size, snd_seq_event_t& event);

// An event as message bytes: the number written to out (at most 3), 0 for
// system-exclusive events (their bytes are event.data.ext) and for events
// that are no MIDI message (port subscriptions, queue control).
size_t message_from_seq_event(const snd_seq_event_t& event, uint8_t out[3]);

} // namespace win16::mmsystem
