// The table of functions each MIDI backend fills, and the device records the
// core keeps for them.
//
// A backend folder (fluidsynth/, alsa/, eventlog/, virtual/) describes each
// device it offers with one OutputDevice or InputDevice and registers it
// with the device registry. The core owns everything the Win16 interface
// promises (handles, the buffer protocol, callbacks, wire time, note
// tracking for midiOutReset); a driver only moves bytes.
#pragma once

#include "mmsystem/midi_bytes.h"
#include "win16/mmsystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace win16::mmsystem {

struct OutputDriver {
    // Makes the device ready for one client; a non-zero MMSYSERR code
    // refuses the open.
    MMRESULT (*open)(void* context);
    void (*close)(void* context);
    // Called from any thread, also at interrupt time: must not block for
    // long.
    void (*send_short)(void* context, const ShortMessage& message);
    // The whole buffer as the client gave it. Returning false keeps the
    // buffer with the device: it is not completed until the driver calls
    // release_held_buffers() for the device.
    bool (*send_long)(void* context, const uint8_t* data, size_t size);
    // After the core has sent a note-off for every sounding note: silence
    // whatever still sounds (voices held by the pedal, release tails).
    void (*reset)(void* context);
    // Optional, asked after each short message at any time, also at
    // interrupt time: a non-zero MMSYSERR code when the device could not
    // take what it was sent (its server has gone, a ring was full).
    MMRESULT (*failure)(void* context) = nullptr;
};

struct OutputDevice {
    std::string name; // product name, at most MAXPNAMELEN - 1 bytes
    UINT technology = MOD_MIDIPORT;
    UINT voices = 0;
    UINT notes = 0;
    UINT channel_mask = 0xFFFF;
    DWORD support = 0;
    const OutputDriver* driver = nullptr;
    void* context = nullptr;
};

class InputSink;

struct InputDriver {
    // The driver gives every byte it receives while open to
    // InputSink::receive(); the core drops what arrives while stopped.
    MMRESULT (*open)(void* context, InputSink* sink);
    void (*close)(void* context);
};

struct InputDevice {
    std::string name;
    const InputDriver* driver = nullptr;
    void* context = nullptr;
};

// The core's side of an open input device, fed by the driver from any
// thread. time_us is the session time at which the bytes arrived.
class InputSink {
public:
    virtual void receive(const uint8_t* bytes, size_t size, uint64_t time_us) = 0;
    // The driver had to drop what it received (its buffers were full): the
    // client hears of it as MIM_ERROR.
    virtual void overflow(uint64_t time_us) = 0;

protected:
    ~InputSink() = default;
};

// Product names are cut to what MIDIOUTCAPS holds, never inside a UTF-8
// sequence.
std::string fit_product_name(std::string name);

} // namespace win16::mmsystem
