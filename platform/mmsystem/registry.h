// The MIDI devices of the session, in the order applications see them:
// outputs are the synthesizer, the ALSA sequencer's ports in sequencer
// order, the JACK ports in the server's order, the event log, then the
// harness's virtual devices; inputs are the ALSA ports, the JACK ports, then
// the virtual ones. Device 0 is therefore the one that
// sounds out of the box.
//
// The system devices are looked for once, at the first call that needs the
// device list. Devices stay for the whole session; a device is
// single-client (claim/release).
#pragma once

#include "kernel/process_wide.h"
#include "mmsystem/driver.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace win16::mmsystem {

class DeviceRegistry {
public:
    static DeviceRegistry& instance();

    UINT output_count();
    UINT input_count();
    // Null for a number past the end. The records never move.
    OutputDevice* output(UINT id);
    InputDevice* input(UINT id);

    // Where the MIDI Mapper sends: the output named in WIN.INI [MIDI]
    // Mapper, else output 0; none when there is no output at all.
    std::optional<UINT> mapper_target();

    // False when the device is open already.
    bool claim_output(UINT id);
    void release_output(UINT id);
    bool claim_input(UINT id);
    void release_input(UINT id);

    // For backends and the harness; return the new device's number.
    UINT add_output(OutputDevice device);
    UINT add_input(InputDevice device);

    // The harness's sessions may want only virtual devices; call before the
    // first device call.
    void skip_system_devices();

private:
    template <class T, class Tag> friend T& kernel::process_wide();
    DeviceRegistry() = default;
    void discover();

    std::recursive_mutex m_mutex;
    bool m_discovered = false;
    bool m_skip_system = false;
    std::deque<OutputDevice> m_outputs;
    std::deque<InputDevice> m_inputs;
    std::deque<bool> m_output_open;
    std::deque<bool> m_input_open;
};

// Each backend's discovery, called in device order.
void discover_synth_devices(DeviceRegistry& registry);
void discover_alsa_devices(DeviceRegistry& registry);
void discover_jack_devices(DeviceRegistry& registry);
void discover_event_log_devices(DeviceRegistry& registry);

} // namespace win16::mmsystem
