#include "mmsystem/registry.h"

#include "mmsystem/settings.h"

namespace win16::mmsystem {

std::string fit_product_name(std::string name) {
    constexpr size_t kMax = MAXPNAMELEN - 1;
    if (name.size() <= kMax) {
        return name;
    }
    size_t cut = kMax;
    // Back off over UTF-8 continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    name.resize(cut);
    return name;
}

DeviceRegistry& DeviceRegistry::instance() {
    return kernel::process_wide<DeviceRegistry>();
}

void DeviceRegistry::discover() {
    std::lock_guard lock(m_mutex);
    if (m_discovered) {
        return;
    }
    m_discovered = true;
    if (m_skip_system) {
        return;
    }
    discover_synth_devices(*this);
    discover_alsa_devices(*this);
    discover_jack_devices(*this);
    discover_event_log_devices(*this);
}

void DeviceRegistry::skip_system_devices() {
    std::lock_guard lock(m_mutex);
    m_skip_system = true;
}

UINT DeviceRegistry::output_count() {
    std::lock_guard lock(m_mutex);
    discover();
    return static_cast<UINT>(m_outputs.size());
}

UINT DeviceRegistry::input_count() {
    std::lock_guard lock(m_mutex);
    discover();
    return static_cast<UINT>(m_inputs.size());
}

OutputDevice* DeviceRegistry::output(UINT id) {
    std::lock_guard lock(m_mutex);
    discover();
    return id < m_outputs.size() ? &m_outputs[id] : nullptr;
}

InputDevice* DeviceRegistry::input(UINT id) {
    std::lock_guard lock(m_mutex);
    discover();
    return id < m_inputs.size() ? &m_inputs[id] : nullptr;
}

std::optional<UINT> DeviceRegistry::mapper_target() {
    std::lock_guard lock(m_mutex);
    discover();
    if (m_outputs.empty()) {
        return std::nullopt;
    }
    const std::string wanted = midi_setting("Mapper");
    if (!wanted.empty()) {
        for (size_t i = 0; i < m_outputs.size(); ++i) {
            if (m_outputs[i].name == wanted) {
                return static_cast<UINT>(i);
            }
        }
        midi_debug("MIDI Mapper: no output device \"" + wanted + "\"; using \"" +
                   m_outputs[0].name + "\"");
    }
    return 0;
}

bool DeviceRegistry::claim_output(UINT id) {
    std::lock_guard lock(m_mutex);
    if (id >= m_output_open.size() || m_output_open[id]) {
        return false;
    }
    m_output_open[id] = true;
    return true;
}

void DeviceRegistry::release_output(UINT id) {
    std::lock_guard lock(m_mutex);
    if (id < m_output_open.size()) {
        m_output_open[id] = false;
    }
}

bool DeviceRegistry::claim_input(UINT id) {
    std::lock_guard lock(m_mutex);
    if (id >= m_input_open.size() || m_input_open[id]) {
        return false;
    }
    m_input_open[id] = true;
    return true;
}

void DeviceRegistry::release_input(UINT id) {
    std::lock_guard lock(m_mutex);
    if (id < m_input_open.size()) {
        m_input_open[id] = false;
    }
}

UINT DeviceRegistry::add_output(OutputDevice device) {
    std::lock_guard lock(m_mutex);
    discover();
    device.name = fit_product_name(std::move(device.name));
    m_outputs.push_back(std::move(device));
    m_output_open.push_back(false);
    return static_cast<UINT>(m_outputs.size() - 1);
}

UINT DeviceRegistry::add_input(InputDevice device) {
    std::lock_guard lock(m_mutex);
    discover();
    device.name = fit_product_name(std::move(device.name));
    m_inputs.push_back(std::move(device));
    m_input_open.push_back(false);
    return static_cast<UINT>(m_inputs.size() - 1);
}

} // namespace win16::mmsystem
