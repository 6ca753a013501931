// How MIDI bytes become JACK MIDI events and back, without a server: the
// backend's arithmetic, kept apart so that it can be tested from tables.
//
// A JACK MIDI event is one complete message: a status byte and its data, a
// whole system-exclusive message from 0xF0 to 0xF7, or one real-time byte.
// There is no running status between events. What the MMSYSTEM side hands
// over is looser: long buffers may carry short messages with running status,
// real-time bytes in the middle of a system-exclusive message, and a
// system-exclusive message cut into several buffers (the port library sends
// one buffer per 512 bytes). The framer below turns that into events.
#pragma once

#include "mmsystem/midi_bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace win16::mmsystem {

// The device name of a JACK port: its full name ("client:port") when that
// fits a product name (31 bytes). A longer one keeps its first bytes, cut on
// a UTF-8 boundary, and ends in '~' and four hex digits of a hash of the
// whole name, so that two long names with the same beginning stay two
// devices with two port ids, and a port keeps its name from run to run.
std::string jack_device_name(const std::string& full_name);

// What the framer hands on: one complete message per call.
class EventSink {
public:
    virtual void event(const uint8_t* bytes, size_t size) = 0;

protected:
    ~EventSink() = default;
};

// Long buffers to events. A system-exclusive message is kept until its 0xF7
// arrives, across buffers; one cut off by another status byte is dropped
// (its end is unknown, and a JACK peer must not get half a message), and so
// is one that grows past the most an event may hold. Both are counted.
class MessageFramer final : private InputEvents {
public:
    explicit MessageFramer(size_t max_sysex = 65536) : m_max_sysex(max_sysex) {}

    void feed(const uint8_t* bytes, size_t size, EventSink& sink);
    // Forgets a message in progress and running status (the device was
    // reset).
    void reset();
    // Messages dropped since the last call: cut off, too long or stray
    // data bytes.
    size_t take_dropped();

private:
    void short_message(const ShortMessage& message) override;
    void stray_byte(uint8_t byte) override;
    void sysex_byte(uint8_t byte) override;
    void sysex_end(bool complete) override;

    const size_t m_max_sysex;
    InputParser m_parser;
    std::vector<uint8_t> m_sysex;
    bool m_too_long = false;
    size_t m_dropped = 0;
    EventSink* m_sink = nullptr;
};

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
