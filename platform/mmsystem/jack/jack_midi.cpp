#include "mmsystem/jack/jack_midi.h"

#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "mmsystem/doorbell.h"
#include "mmsystem/interrupt_time.h"
#include "mmsystem/jack/framing.h"
#include "mmsystem/jack/rings.h"
#include "mmsystem/message_framer.h"
#include "mmsystem/registry.h"
#include "mmsystem/settings.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace win16::mmsystem {

std::string jack_client_name(const std::string& program_file) {
    const size_t slash = program_file.rfind('/');
    const std::string base =
        slash == std::string::npos ? program_file : program_file.substr(slash + 1);
    if (base == "yulecal") {
        return "Yuledays";
    }
    if (base == "zymplay") {
        return "MIDI Player";
    }
    return base.empty() ? "Yuledays" : base;
}

namespace {

// Ports open at once, per direction: the process callback walks fixed
// tables, never a container that a task may change under it.
constexpr size_t kMaxOpen = 64;
constexpr size_t kShortSlots = 4096;
// Outgoing system-exclusive bytes waiting for a cycle, and received events
// waiting for the reader thread.
constexpr size_t kSysexBytes = size_t{1} << 17;
constexpr size_t kInputBytes = size_t{1} << 16;

struct OutEntry {
    jack_nframes_t frame = 0; // the server's frame clock when it was sent
    uint32_t sysex_size = 0;  // bytes in the port's byte ring; 0 for a short message
    uint8_t bytes[3] = {};
    uint8_t size = 0;
};

struct InRecord {
    uint64_t time_us; // the server's clock
    uint32_t size;
};

class JackClient;

// One device. The records live for the session, as the registry's records
// that point at them do; the rings exist while the device is open.
struct JackPort {
    JackClient* client = nullptr;
    std::string peer; // the other client's port, full name
    bool output = true;
    jack_port_t* own = nullptr;
    size_t slot = 0;
    std::unique_ptr<SlotRing<OutEntry>> ring;
    std::unique_ptr<ByteRing> bytes;
    // Task side of the output: long messages, one at a time.
    std::mutex long_mutex;
    MessageFramer framer;
    std::atomic<bool> refused{false}; // a message found no room
    InputSink* sink = nullptr;
    std::atomic<uint64_t> lost{0}; // received events that found no room
};

class JackClient {
public:
    bool connect(const std::string& name) {
        // The library reports some faults from inside the process cycle
        // (a full buffer), where nothing may lock or allocate: the cycle
        // counts those as refusals itself.
        jack_set_error_function(+[](const char* text) {
            if (!in_interrupt_time()) {
                midi_debug(std::string("JACK: ") + text);
            }
        });
        jack_set_info_function(+[](const char*) {});
        jack_status_t status{};
        m_client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (m_client == nullptr) {
            midi_debug("JACK: no server, so no JACK MIDI ports");
            return false;
        }
        m_offset_us =
            static_cast<int64_t>(jack_get_time()) - static_cast<int64_t>(kernel::now_us());
        jack_set_process_callback(m_client, &JackClient::process, this);
        jack_on_info_shutdown(m_client, &JackClient::shutdown, this);
        if (jack_activate(m_client) != 0) {
            midi_debug("JACK: cannot activate the client");
            jack_client_close(m_client);
            m_client = nullptr;
            return false;
        }
        midi_debug(std::string("JACK: client \"") + jack_get_client_name(m_client) + "\"");
        return true;
    }

    // The other clients' MIDI ports that take input (our outputs) or give
    // output (our inputs).
    std::vector<std::string> ports(bool takes_input) {
        std::vector<std::string> names;
        const char** list = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                           takes_input ? JackPortIsInput : JackPortIsOutput);
        for (const char** p = list; p && *p; ++p) {
            jack_port_t* port = jack_port_by_name(m_client, *p);
            if (port && !jack_port_is_mine(m_client, port)) {
                names.emplace_back(*p);
            }
        }
        jack_free(list);
        return names;
    }

    bool dead() const { return m_dead.load(); }

    MMRESULT open(JackPort& port, InputSink* sink) {
        std::lock_guard lock(m_mutex);
        if (m_dead.load()) {
            return MMSYSERR_NODRIVER;
        }
        auto& table = port.output ? m_outputs : m_inputs;
        size_t slot = 0;
        while (slot < kMaxOpen && table[slot].load() != nullptr) {
            ++slot;
        }
        if (slot == kMaxOpen) {
            return MMSYSERR_ALLOCATED;
        }
        // Our port is named after the one it goes to; ':' would read as the
        // end of a client name.
        std::string own = (port.output ? "to " : "from ") + port.peer;
        for (char& c : own) {
            c = c == ':' ? ' ' : c;
        }
        own.resize(std::min<size_t>(own.size(), static_cast<size_t>(jack_port_name_size()) -
                                                    static_cast<size_t>(jack_client_name_size()) -
                                                    2));
        try {
            if (port.output) {
                port.ring = std::make_unique<SlotRing<OutEntry>>(kShortSlots);
                port.bytes = std::make_unique<ByteRing>(kSysexBytes);
            } else {
                port.bytes = std::make_unique<ByteRing>(kInputBytes);
            }
        } catch (const std::bad_alloc&) {
            port.ring.reset();
            port.bytes.reset();
            return MMSYSERR_NOMEM;
        }
        port.own = jack_port_register(m_client, own.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                      port.output ? JackPortIsOutput : JackPortIsInput, 0);
        if (port.own == nullptr) {
            midi_debug("JACK: cannot make a port for \"" + port.peer + "\"");
            port.ring.reset();
            port.bytes.reset();
            return MMSYSERR_NOMEM;
        }
        const char* ours = jack_port_name(port.own);
        const int error = port.output ? jack_connect(m_client, ours, port.peer.c_str())
                                      : jack_connect(m_client, port.peer.c_str(), ours);
        if (error != 0 && error != EEXIST) {
            midi_debug("JACK: cannot connect to \"" + port.peer + "\" (gone?)");
            jack_port_unregister(m_client, port.own);
            port.own = nullptr;
            port.ring.reset();
            port.bytes.reset();
            return m_dead.load() ? MMSYSERR_NODRIVER : MMSYSERR_ERROR;
        }
        midi_debug(std::string("JACK: \"") + ours +
                   (port.output ? "\" connected to \"" : "\" connected from \"") + port.peer +
                   "\"");
        port.refused = false;
        port.lost = 0;
        port.framer.reset();
        port.sink = sink;
        port.slot = slot;
        table[slot].store(&port);
        if (!port.output) {
            start_reader_locked();
        }
        return MMSYSERR_NOERROR;
    }

    void close(JackPort& port) {
        std::lock_guard lock(m_mutex);
        auto& table = port.output ? m_outputs : m_inputs;
        if (port.output) {
            // What was sent before closing still goes out: the callback
            // plays a ring of a few thousand messages in a cycle or two.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (port.ring->front_ready() && !m_dead.load() &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        table[port.slot].store(nullptr);
        wait_for_cycle();
        if (!port.output) {
            // The reader may be handing this port's events over: let it
            // finish; then it finds the slot empty.
            std::lock_guard delivering(m_delivery);
            port.sink = nullptr;
        }
        if (!m_dead.load()) {
            jack_port_unregister(m_client, port.own);
        }
        port.own = nullptr;
        port.ring.reset();
        port.bytes.reset();
        midi_debug("JACK: closed the port for \"" + port.peer + "\"");
    }

    // Interrupt time: one slot of the port's ring.
    void send_short(JackPort& port, const ShortMessage& message) {
        if (m_dead.load()) {
            return; // refused by the driver's failure check
        }
        OutEntry entry;
        entry.frame = jack_frame_time(m_client);
        entry.size = static_cast<uint8_t>(short_event_bytes(message, entry.bytes));
        if (!port.ring->push(entry)) {
            port.refused.store(true);
        }
    }

    // Task time: the framer's events, system-exclusive ones through the
    // byte ring. A task may wait here for room, the process callback never.
    void send_event(JackPort& port, const uint8_t* bytes, size_t size) {
        OutEntry entry;
        entry.frame = jack_frame_time(m_client);
        if (size <= 3 && bytes[0] != 0xF0) {
            std::copy(bytes, bytes + size, entry.bytes);
            entry.size = static_cast<uint8_t>(size);
            wait_until([&] { return port.ring->push(entry); });
            return;
        }
        if (size > port.bytes->capacity()) {
            port.refused.store(true);
            midi_debug("JACK: a system-exclusive message of " + std::to_string(size) +
                       " bytes is longer than a port takes; dropped");
            return;
        }
        entry.sysex_size = static_cast<uint32_t>(size);
        if (!wait_until([&] { return port.bytes->write(bytes, size); })) {
            return;
        }
        if (!wait_until([&] { return port.ring->push(entry); })) {
            port.bytes->unwrite(size);
        }
    }

    ~JackClient() = delete; // lives for the session

private:
    // Tries for a while (the callback empties the rings every period);
    // gives up when the server has gone, and counts the message refused.
    template <typename Fn> bool wait_until(Fn attempt) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!attempt()) {
            if (m_dead.load() || std::chrono::steady_clock::now() >= until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Once this returns, no process callback that started before it still
    // looks at a port taken out of the tables. m_epoch is odd while a
    // callback runs.
    void wait_for_cycle() {
        const uint64_t epoch = m_epoch.load();
        if (epoch % 2 == 0) {
            return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (m_epoch.load() == epoch && !m_dead.load() &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
    }

    static int process(jack_nframes_t frames, void* arg) {
        InterruptTime mark;
        auto* self = static_cast<JackClient*>(arg);
        self->m_epoch.fetch_add(1);
        const jack_nframes_t start = jack_last_frame_time(self->m_client);
        for (auto& slot : self->m_outputs) {
            if (JackPort* port = slot.load()) {
                self->play(*port, start, frames);
            }
        }
        bool received = false;
        for (auto& slot : self->m_inputs) {
            if (JackPort* port = slot.load()) {
                received |= self->take(*port, start, frames);
            }
        }
        self->m_epoch.fetch_add(1);
        if (received) {
            self->m_bell.ring();
        }
        return 0;
    }

    void play(JackPort& port, jack_nframes_t start, jack_nframes_t frames) {
        void* buffer = jack_port_get_buffer(port.own, frames);
        jack_midi_clear_buffer(buffer);
        uint32_t floor = 0;
        while (const OutEntry* entry = port.ring->front()) {
            const uint32_t offset = cycle_offset(entry->frame, start, frames, floor);
            if (offset >= frames) {
                break; // for a later cycle
            }
            bool written = false;
            if (entry->sysex_size != 0) {
                if (jack_midi_data_t* data =
                        jack_midi_event_reserve(buffer, offset, entry->sysex_size)) {
                    port.bytes->read(data, entry->sysex_size);
                    written = true;
                }
            } else {
                written = jack_midi_event_write(buffer, offset, entry->bytes, entry->size) == 0;
            }
            if (!written) {
                if (jack_midi_get_event_count(buffer) > 0) {
                    break; // the buffer is full: the rest waits for the next cycle
                }
                // Larger than a whole cycle's buffer: it can never go.
                if (entry->sysex_size != 0) {
                    port.bytes->skip(entry->sysex_size);
                }
                port.refused.store(true);
            }
            floor = offset;
            port.ring->pop();
        }
    }

    bool take(JackPort& port, jack_nframes_t start, jack_nframes_t frames) {
        void* buffer = jack_port_get_buffer(port.own, frames);
        const uint32_t count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) {
                continue;
            }
            // The events of this cycle arrived during the period before it.
            const InRecord record{jack_frames_to_time(m_client, start - frames + event.time),
                                  static_cast<uint32_t>(event.size)};
            if (!port.bytes->write(&record, sizeof record, event.buffer, event.size)) {
                port.lost.fetch_add(1);
            }
        }
        return count > 0;
    }

    void start_reader_locked() {
        if (!m_reader.joinable()) {
            m_reader = std::thread([this] { read_loop(); });
        }
    }

    void read_loop() {
        std::vector<uint8_t> bytes;
        for (;;) {
            const uint32_t seen = m_bell.count();
            {
                std::lock_guard delivering(m_delivery);
                for (auto& slot : m_inputs) {
                    if (JackPort* port = slot.load()) {
                        deliver(*port, bytes);
                    }
                }
            }
            m_bell.wait(seen);
        }
    }

    void deliver(JackPort& port, std::vector<uint8_t>& bytes) {
        ByteRing& ring = *port.bytes;
        while (ring.filled() >= sizeof(InRecord)) {
            InRecord record;
            ring.read(&record, sizeof record);
            bytes.resize(record.size);
            ring.read(bytes.data(), record.size);
            const auto time_us = static_cast<uint64_t>(
                std::max<int64_t>(0, static_cast<int64_t>(record.time_us) - m_offset_us));
            if (port.sink && record.size > 0) {
                port.sink->receive(bytes.data(), bytes.size(), time_us);
            }
        }
        if (const uint64_t lost = port.lost.exchange(0); lost > 0 && port.sink) {
            port.sink->overflow(kernel::now_us());
        }
    }

    static void shutdown(jack_status_t, const char* reason, void* arg) {
        auto* self = static_cast<JackClient*>(arg);
        self->m_dead.store(true);
        midi_debug(std::string("JACK: the server has gone away (") + (reason ? reason : "") +
                   "); its ports refuse until the program starts again");
    }

    jack_client_t* m_client = nullptr;
    int64_t m_offset_us = 0; // the server's clock minus the session's
    std::atomic<bool> m_dead{false};
    std::atomic<uint64_t> m_epoch{0};
    std::array<std::atomic<JackPort*>, kMaxOpen> m_outputs{};
    std::array<std::atomic<JackPort*>, kMaxOpen> m_inputs{};
    std::mutex m_mutex;    // opening and closing
    std::mutex m_delivery; // held while received events are handed over
    Doorbell m_bell;
    std::thread m_reader;
};

JackPort& port_of(void* context) {
    return *static_cast<JackPort*>(context);
}

class FramedSender final : public EventSink {
public:
    explicit FramedSender(JackPort& port) : m_port(port) {}
    void event(const uint8_t* bytes, size_t size) override {
        m_port.client->send_event(m_port, bytes, size);
    }

private:
    JackPort& m_port;
};

const OutputDriver kOutputDriver = {
    [](void* c) { return port_of(c).client->open(port_of(c), nullptr); },
    [](void* c) { port_of(c).client->close(port_of(c)); },
    [](void* c, const ShortMessage& m) { port_of(c).client->send_short(port_of(c), m); },
    [](void* c, const uint8_t* data, size_t size) {
        JackPort& port = port_of(c);
        std::lock_guard lock(port.long_mutex);
        FramedSender sender(port);
        port.framer.feed(data, size, sender);
        if (port.framer.take_dropped() > 0) {
            port.refused.store(true);
        }
        return true;
    },
    [](void* c) {
        // After the core's note-offs: all notes off on every channel, for
        // what the peer holds by its own pedal or sounds by its own doing.
        JackPort& port = port_of(c);
        {
            std::lock_guard lock(port.long_mutex);
            port.framer.reset();
        }
        for (uint8_t channel = 0; channel < 16; ++channel) {
            port.client->send_short(port, {static_cast<uint8_t>(0xB0 | channel), 123, 0, 3});
        }
    },
    [](void* c) -> MMRESULT {
        JackPort& port = port_of(c);
        if (port.client->dead()) {
            return MMSYSERR_NODRIVER;
        }
        return port.refused.exchange(false) ? MIDIERR_NOTREADY : MMSYSERR_NOERROR;
    },
};

const InputDriver kInputDriver = {
    [](void* c, InputSink* sink) { return port_of(c).client->open(port_of(c), sink); },
    [](void* c) { port_of(c).client->close(port_of(c)); },
};

} // namespace

void discover_jack_devices(DeviceRegistry& registry) {
    JackClient* client = &kernel::process_wide<JackClient>();
    auto& ports = kernel::process_wide<std::deque<JackPort>>();
    if (!client->connect(jack_client_name(program_invocation_name))) {
        return;
    }
    for (const bool output : {true, false}) {
        for (const std::string& name : client->ports(output)) {
            JackPort& port = ports.emplace_back();
            port.client = client;
            port.peer = name;
            port.output = output;
            if (output) {
                OutputDevice device;
                device.name = jack_device_name(name);
                device.technology = MOD_MIDIPORT;
                device.driver = &kOutputDriver;
                device.context = &port;
                registry.add_output(std::move(device));
            } else {
                InputDevice device;
                device.name = jack_device_name(name);
                device.driver = &kInputDriver;
                device.context = &port;
                registry.add_input(std::move(device));
            }
        }
    }
}

} // namespace win16::mmsystem
