// MIDI 1.0 byte-level rules shared by the output path (short messages as
// DWORDs) and the input path (a byte stream from a device).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace win16::mmsystem {

// Number of bytes in a message that starts with this status byte, 0 for a
// data byte and for 0xF0 (system exclusive has no fixed length).
int message_length(uint8_t status);

// A short message as the device gets it: status and the data bytes its
// length calls for (unused bytes are 0).
struct ShortMessage {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int length = 0;

    uint32_t packed() const { return status | (data1 << 8) | (data2 << 16); }
};

// Channel messages may leave out their status byte after one of the same
// kind ("running status"), as drivers accept from midiOutShortMsg. Keeps the
// last channel status and turns a packed DWORD into a full message; false
// for a data byte with no status to run on and for system exclusive. The
// status is an atomic byte: tasks and the timer thread send on one handle
// without a lock.
class RunningStatus {
public:
    bool expand(uint32_t packed, ShortMessage& out);
    void clear() { m_status.store(0, std::memory_order_relaxed); }

private:
    std::atomic<uint8_t> m_status{0};
};

// What an input parser reports to its owner, byte by byte.
class InputEvents {
public:
    virtual void short_message(const ShortMessage& message) = 0;
    // A data byte with no status before it.
    virtual void stray_byte(uint8_t byte) = 0;
    virtual void sysex_byte(uint8_t byte) = 0;
    // The system-exclusive message ended with 0xF7 (complete) or was cut off
    // by another status byte (not complete).
    virtual void sysex_end(bool complete) = 0;

protected:
    ~InputEvents() = default;
};

// Splits a device's byte stream into messages: running status, system
// exclusive (0xF0 ... 0xF7, cut off by any other status but real-time
// bytes), real-time bytes anywhere.
class InputParser {
public:
    void feed(uint8_t byte, InputEvents& events);
    void reset();

private:
    uint8_t m_status = 0;
    uint8_t m_data[2] = {};
    int m_have = 0;
    bool m_in_sysex = false;
};

} // namespace win16::mmsystem
