#include "mmsystem/virtual/virtual_midi.h"

#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "mmsystem/output.h"
#include "mmsystem/registry.h"

#include <cstdio>

namespace win16::mmsystem::virtual_midi {

namespace {

VirtualOutput& out(void* context) {
    return *static_cast<VirtualOutput*>(context);
}
VirtualInput& in(void* context) {
    return *static_cast<VirtualInput*>(context);
}

const OutputDriver kOutputDriver = {
    [](void* c) { return out(c).on_open(); },
    [](void* c) { out(c).on_close(); },
    [](void* c, const ShortMessage& m) {
        const uint8_t bytes[3] = {m.status, m.data1, m.data2};
        out(c).on_short(bytes, m.length);
    },
    [](void* c, const uint8_t* data, size_t size) { return out(c).on_long(data, size); },
    [](void* c) { out(c).on_reset(); },
};

const InputDriver kInputDriver = {
    [](void* c, InputSink* sink) { return in(c).on_open(sink); },
    [](void* c) { in(c).on_close(); },
};

// The harness's devices live for the session, as the registry's records
// that point at them do.
struct Kept {
    std::mutex mutex;
    std::vector<std::shared_ptr<void>> devices;
};

void keep(std::shared_ptr<void> device) {
    Kept& kept = kernel::process_wide<Kept>();
    std::lock_guard lock(kept.mutex);
    kept.devices.push_back(std::move(device));
}

} // namespace

std::string to_string(const Record& record) {
    std::string text = std::to_string(record.time_us);
    if (record.kind == Record::Kind::Reset) {
        return text + " reset";
    }
    if (record.kind == Record::Kind::Long) {
        text += " long";
    }
    for (uint8_t byte : record.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", byte);
        text += hex;
    }
    return text;
}

std::vector<Record> VirtualOutput::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void VirtualOutput::clear_records() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

bool VirtualOutput::is_open() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

int VirtualOutput::open_count() const {
    std::lock_guard lock(m_mutex);
    return m_opens;
}

int VirtualOutput::close_count() const {
    std::lock_guard lock(m_mutex);
    return m_closes;
}

void VirtualOutput::refuse_open(MMRESULT code) {
    std::lock_guard lock(m_mutex);
    m_refuse = code;
}

void VirtualOutput::hold_long_buffers(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
    }
    if (!hold) {
        DeviceRegistry& registry = DeviceRegistry::instance();
        release_held_buffers(registry.output(m_device_id));
    }
}

MMRESULT VirtualOutput::on_open() {
    std::lock_guard lock(m_mutex);
    if (m_refuse != MMSYSERR_NOERROR) {
        return m_refuse;
    }
    m_open = true;
    ++m_opens;
    return MMSYSERR_NOERROR;
}

void VirtualOutput::on_close() {
    std::lock_guard lock(m_mutex);
    m_open = false;
    ++m_closes;
}

void VirtualOutput::on_short(const uint8_t* bytes, int length) {
    std::lock_guard lock(m_mutex);
    m_records.push_back({kernel::now_us(), Record::Kind::Short, {bytes, bytes + length}});
}

bool VirtualOutput::on_long(const uint8_t* data, size_t size) {
    std::lock_guard lock(m_mutex);
    m_records.push_back({kernel::now_us(), Record::Kind::Long, {data, data + size}});
    return !m_hold;
}

void VirtualOutput::on_reset() {
    std::lock_guard lock(m_mutex);
    m_records.push_back({kernel::now_us(), Record::Kind::Reset, {}});
}

bool VirtualInput::is_open() const {
    std::lock_guard lock(m_mutex);
    return m_sink != nullptr;
}

void VirtualInput::refuse_open(MMRESULT code) {
    std::lock_guard lock(m_mutex);
    m_refuse = code;
}

void VirtualInput::feed(const std::vector<uint8_t>& bytes) {
    // The sink is called under the device's lock so that a close cannot
    // pull it away mid-delivery.
    std::lock_guard lock(m_mutex);
    if (m_sink != nullptr) {
        static_cast<InputSink*>(m_sink)->receive(bytes.data(), bytes.size(), kernel::now_us());
    }
}

void VirtualInput::feed_short(DWORD message) {
    const uint8_t status = message & 0xFF;
    const int length = message_length(status);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < (length ? length : 1); ++i) {
        bytes.push_back(static_cast<uint8_t>(message >> (8 * i)));
    }
    feed(bytes);
}

MMRESULT VirtualInput::on_open(void* sink) {
    std::lock_guard lock(m_mutex);
    if (m_refuse != MMSYSERR_NOERROR) {
        return m_refuse;
    }
    m_sink = sink;
    return MMSYSERR_NOERROR;
}

void VirtualInput::on_close() {
    std::lock_guard lock(m_mutex);
    m_sink = nullptr;
}

std::shared_ptr<VirtualOutput> add_output(const std::string& name) {
    DeviceRegistry& registry = DeviceRegistry::instance();
    auto device = std::make_shared<VirtualOutput>(0, name);
    OutputDevice record;
    record.name = name;
    record.technology = MOD_MIDIPORT;
    record.driver = &kOutputDriver;
    record.context = device.get();
    device->m_device_id = registry.add_output(std::move(record));
    keep(device);
    return device;
}

std::shared_ptr<VirtualInput> add_input(const std::string& name) {
    DeviceRegistry& registry = DeviceRegistry::instance();
    auto device = std::make_shared<VirtualInput>(0, name);
    InputDevice record;
    record.name = name;
    record.driver = &kInputDriver;
    record.context = device.get();
    device->m_device_id = registry.add_input(std::move(record));
    keep(device);
    return device;
}

void skip_system_devices() {
    DeviceRegistry::instance().skip_system_devices();
}

} // namespace win16::mmsystem::virtual_midi
