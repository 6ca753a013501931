// Virtual MIDI devices, for the test harness and tests only.
//
// A virtual output records everything it is sent with the session time
// (the virtual clock in a harness session), can refuse to open with a
// chosen result code, and can keep long buffers back until released. A
// virtual input feeds bytes to whoever opened it, as a cable would.
//
// Devices are added after the system devices and stay for the session;
// call skip_system_devices() before the first MIDI call for a session with
// virtual devices only.
#pragma once

#include "win16/mmsystem.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win16::mmsystem::virtual_midi {

class VirtualOutput;
class VirtualInput;

struct Record {
    enum class Kind {
        Short, // bytes: status and the data bytes of its length
        Long,  // bytes: the whole buffer as sent
        Reset, // midiOutReset reached the device (after its note-offs)
    };
    uint64_t time_us = 0;
    Kind kind = Kind::Short;
    std::vector<uint8_t> bytes;

    friend bool operator==(const Record&, const Record&) = default;
};

// "12500 90 3C 64" / "13000 long F0 7E F7" / "14000 reset": for messages of
// failed comparisons.
std::string to_string(const Record& record);

class VirtualOutput {
public:
    UINT device_id() const { return m_device_id; }
    const std::string& name() const { return m_name; }

    std::vector<Record> records() const;
    void clear_records();
    bool is_open() const;
    // Number of times the device was opened and closed.
    int open_count() const;
    int close_count() const;

    // Every open is refused with code until refuse_open(0).
    void refuse_open(MMRESULT code);
    // While on, long buffers stay with the device (MHDR_INQUEUE, no
    // MOM_DONE). Turning it off releases the held ones: each completes at
    // the end of its wire time, or at once if that is over.
    void hold_long_buffers(bool hold);

    // Driver side (called by the core through its table).
    MMRESULT on_open();
    void on_close();
    void on_short(const uint8_t* bytes, int length);
    bool on_long(const uint8_t* data, size_t size);
    void on_reset();

    VirtualOutput(UINT device_id, std::string name)
        : m_device_id(device_id), m_name(std::move(name)) {}

private:
    friend std::shared_ptr<VirtualOutput> add_output(const std::string&);
    friend std::shared_ptr<VirtualInput> add_input(const std::string&);
    UINT m_device_id;
    const std::string m_name;
    mutable std::mutex m_mutex;
    std::vector<Record> m_records;
    MMRESULT m_refuse = MMSYSERR_NOERROR;
    bool m_hold = false;
    bool m_open = false;
    int m_opens = 0;
    int m_closes = 0;
};

class VirtualInput {
public:
    UINT device_id() const { return m_device_id; }
    const std::string& name() const { return m_name; }
    bool is_open() const;

    void refuse_open(MMRESULT code);
    // Bytes arriving now (session time), as from a cable: running status,
    // system exclusive and real-time bytes are all allowed. Dropped while
    // the device is not open.
    void feed(const std::vector<uint8_t>& bytes);
    // One short message packed as midiOutShortMsg takes it.
    void feed_short(DWORD message);

    // Driver side.
    MMRESULT on_open(void* sink);
    void on_close();

    VirtualInput(UINT device_id, std::string name)
        : m_device_id(device_id), m_name(std::move(name)) {}

private:
    friend std::shared_ptr<VirtualOutput> add_output(const std::string&);
    friend std::shared_ptr<VirtualInput> add_input(const std::string&);
    UINT m_device_id;
    const std::string m_name;
    mutable std::mutex m_mutex;
    void* m_sink = nullptr;
    MMRESULT m_refuse = MMSYSERR_NOERROR;
};

// New devices, numbered after the devices there are.
std::shared_ptr<VirtualOutput> add_output(const std::string& name);
std::shared_ptr<VirtualInput> add_input(const std::string& name);

// Only virtual devices in this session (before the first MIDI call).
void skip_system_devices();

} // namespace win16::mmsystem::virtual_midi
