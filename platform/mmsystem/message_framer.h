// Complete messages out of what long buffers carry. A device that takes
// messages, not a byte stream (the ALSA sequencer, JACK), needs each one
// whole: long buffers may carry short messages with running status,
// real-time bytes in the middle of a system-exclusive message, and a
// system-exclusive message cut into several buffers (the port library sends
// one buffer per 512 bytes). The framer keeps what it has between buffers.
#pragma once

#include "mmsystem/midi_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace win16::mmsystem {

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

} // namespace win16::mmsystem
