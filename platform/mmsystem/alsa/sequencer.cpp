#include "mmsystem/alsa/sequencer.h"

#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "mmsystem/alsa/translate.h"
#include "mmsystem/message_framer.h"
#include "mmsystem/registry.h"
#include "mmsystem/send_thread.h"
#include "mmsystem/settings.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace win16::mmsystem {

std::string alsa_device_name(const std::string& client, const std::string& port) {
    return fit_product_name(client + ": " + port);
}

namespace {

constexpr const char* kClientName = "Yuledays";

void alsa_error(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    (void)file;
    (void)line;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string message = std::string("ALSA: ") + function + ": " + text;
    if (err != 0) {
        message += std::string(" (") + snd_strerror(err) + ")";
    }
    midi_debug(message);
}

class Sequencer;

struct AlsaPort {
    Sequencer* sequencer = nullptr;
    int client = 0;
    int port = 0;
    std::string name;
    int own_port = -1;
    InputSink* sink = nullptr;
    // Long messages, from tasks, one at a time: a system-exclusive message
    // that the port library cut into buffers goes out whole.
    std::mutex long_mutex;
    MessageFramer framer;
    // Output: short messages may come at interrupt time, and writing to
    // the sequencer takes its lock and a system call; a driver thread of
    // the port's own does that. Long messages and closing come from tasks
    // and first let it send what was queued before them.
    std::unique_ptr<SendThread> sender = nullptr;
};

class Sequencer {
public:
    bool connect() {
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            m_seq = nullptr;
            return false;
        }
        snd_seq_set_client_name(m_seq, kClientName);
        m_client = snd_seq_client_id(m_seq);
        return true;
    }

    // Every port of every other client but the system's, in order.
    template <typename Fn> void for_each_port(Fn fn) {
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == SND_SEQ_CLIENT_SYSTEM || id == m_client) {
                continue;
            }
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0) {
                if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT) {
                    continue;
                }
                fn(id, snd_seq_port_info_get_port(port), snd_seq_client_info_get_name(client),
                   snd_seq_port_info_get_name(port), snd_seq_port_info_get_capability(port));
            }
        }
    }

    MMRESULT open(AlsaPort& target, bool output) {
        std::lock_guard lock(m_mutex);
        snd_seq_port_info_t* info;
        snd_seq_port_info_alloca(&info);
        const std::string name = (output ? "to " : "from ") + target.name;
        snd_seq_port_info_set_name(info, name.c_str());
        snd_seq_port_info_set_capability(info,
                                         output ? SND_SEQ_PORT_CAP_READ : SND_SEQ_PORT_CAP_WRITE);
        snd_seq_port_info_set_type(info,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (snd_seq_create_port(m_seq, info) < 0) {
            return MMSYSERR_NOMEM;
        }
        target.own_port = snd_seq_port_info_get_port(info);
        const int error =
            output ? snd_seq_connect_to(m_seq, target.own_port, target.client, target.port)
                   : snd_seq_connect_from(m_seq, target.own_port, target.client, target.port);
        if (error < 0) {
            midi_debug("ALSA: cannot connect to \"" + target.name + "\": " + snd_strerror(error));
            snd_seq_delete_port(m_seq, target.own_port);
            target.own_port = -1;
            return error == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_ERROR;
        }
        if (!output) {
            m_inputs[target.own_port] = &target;
            start_reader_locked();
        }
        return MMSYSERR_NOERROR;
    }

    void close(AlsaPort& target, bool output) {
        std::unique_lock lock(m_mutex);
        if (output) {
            snd_seq_drain_output(m_seq);
            snd_seq_disconnect_to(m_seq, target.own_port, target.client, target.port);
        } else {
            snd_seq_disconnect_from(m_seq, target.own_port, target.client, target.port);
            m_inputs.erase(target.own_port);
            // A delivery in progress may still hold the sink: wait for it.
            lock.unlock();
            { std::lock_guard wait(m_delivery); }
            lock.lock();
        }
        snd_seq_delete_port(m_seq, target.own_port);
        target.own_port = -1;
    }

    // One whole message: a short one, a real-time byte or a system-exclusive
    // message (as one variable-length event, however long).
    void send_message(AlsaPort& target, const uint8_t* bytes, size_t size) {
        snd_seq_event_t event;
        if (size > 0 && bytes[0] == 0xF0) {
            seq_event_from_sysex(bytes, size, event);
        } else if (!seq_event_from_message(bytes, size, event)) {
            return;
        }
        std::lock_guard lock(m_mutex);
        snd_seq_ev_set_source(&event, target.own_port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(m_seq, &event);
    }

    ~Sequencer() {
        m_stop = true;
        if (m_reader.joinable()) {
            const char byte = 0;
            (void)!write(m_wake[1], &byte, 1);
            m_reader.join();
        }
    }

private:
    void start_reader_locked() {
        if (m_reader.joinable() || pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        m_reader = std::thread([this] { read_loop(); });
    }

    void read_loop() {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(m_mutex);
            const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
            fds.resize(static_cast<size_t>(count) + 1);
            snd_seq_poll_descriptors(m_seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
        }
        fds[0] = {m_wake[0], POLLIN, 0};
        while (!m_stop) {
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
                return;
            }
            // The sinks are called without the sequencer's lock: their
            // callbacks may send on our output ports.
            std::lock_guard delivering(m_delivery);
            std::vector<std::pair<InputSink*, std::vector<uint8_t>>> received;
            {
                std::lock_guard lock(m_mutex);
                snd_seq_event_t* event = nullptr;
                while (snd_seq_event_input(m_seq, &event) >= 0 && event != nullptr) {
                    decode_locked(*event, received);
                }
            }
            const uint64_t now = kernel::now_us();
            for (auto& [sink, bytes] : received) {
                sink->receive(bytes.data(), bytes.size(), now);
            }
        }
    }

    void decode_locked(const snd_seq_event_t& event,
                       std::vector<std::pair<InputSink*, std::vector<uint8_t>>>& received) {
        auto it = m_inputs.find(event.dest.port);
        if (it == m_inputs.end() || it->second->sink == nullptr) {
            return;
        }
        AlsaPort& port = *it->second;
        if (event.type == SND_SEQ_EVENT_SYSEX) {
            const auto* data = static_cast<const uint8_t*>(event.data.ext.ptr);
            received.emplace_back(port.sink, std::vector<uint8_t>(data, data + event.data.ext.len));
            return;
        }
        uint8_t bytes[3];
        if (const size_t size = message_from_seq_event(event, bytes)) {
            received.emplace_back(port.sink, std::vector<uint8_t>(bytes, bytes + size));
        }
    }

    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    std::mutex m_mutex;
    // Held while received bytes are handed to the sinks.
    std::mutex m_delivery;
    std::map<int, AlsaPort*> m_inputs;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    int m_wake[2] = {-1, -1};
};

AlsaPort& port_of(void* context) {
    return *static_cast<AlsaPort*>(context);
}

class FramedSender final : public EventSink {
public:
    explicit FramedSender(AlsaPort& port) : m_port(port) {}
    void event(const uint8_t* bytes, size_t size) override {
        m_port.sequencer->send_message(m_port, bytes, size);
    }

private:
    AlsaPort& m_port;
};

void deliver_short(void* context, const ShortMessage& m, uint64_t) {
    const uint8_t bytes[3] = {m.status, m.data1, m.data2};
    port_of(context).sequencer->send_message(port_of(context), bytes,
                                             static_cast<size_t>(m.length));
}

const OutputDriver kOutputDriver = {
    [](void* c) {
        const MMRESULT result = port_of(c).sequencer->open(port_of(c), true);
        if (result == MMSYSERR_NOERROR) {
            port_of(c).sender = std::make_unique<SendThread>(deliver_short, c);
        }
        return result;
    },
    [](void* c) {
        port_of(c).sender.reset(); // sends what is still queued
        port_of(c).sequencer->close(port_of(c), true);
    },
    [](void* c, const ShortMessage& m) {
        if (port_of(c).sender) {
            port_of(c).sender->push(m, 0);
        }
    },
    [](void* c, const uint8_t* data, size_t size) {
        AlsaPort& port = port_of(c);
        port.sender->drain();
        std::lock_guard lock(port.long_mutex);
        FramedSender sender(port);
        port.framer.feed(data, size, sender);
        if (const size_t dropped = port.framer.take_dropped()) {
            midi_debug("ALSA: " + std::to_string(dropped) + " incomplete messages to \"" +
                       port.name + "\" dropped");
        }
        return true;
    },
    [](void* c) {
        std::lock_guard lock(port_of(c).long_mutex);
        port_of(c).framer.reset();
    },
};

const InputDriver kInputDriver = {
    [](void* c, InputSink* sink) {
        port_of(c).sink = sink;
        const MMRESULT result = port_of(c).sequencer->open(port_of(c), false);
        if (result != MMSYSERR_NOERROR) {
            port_of(c).sink = nullptr;
        }
        return result;
    },
    [](void* c) {
        port_of(c).sequencer->close(port_of(c), false);
        port_of(c).sink = nullptr;
    },
};

} // namespace

void discover_alsa_devices(DeviceRegistry& registry) {
    snd_lib_error_set_handler(alsa_error);
    // The sequencer and the port records live for the session, as the
    // registry's records that point at them do.
    Sequencer* sequencer = &kernel::process_wide<Sequencer>();
    auto& ports = kernel::process_wide<std::deque<AlsaPort>>();
    if (!sequencer->connect()) {
        midi_debug("ALSA: no sequencer, so no ALSA MIDI ports");
        return;
    }
    std::vector<OutputDevice> outputs;
    std::vector<InputDevice> inputs;
    sequencer->for_each_port(
        [&](int client, int port, const char* client_name, const char* port_name, unsigned caps) {
            const std::string name = alsa_device_name(client_name, port_name);
            constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            auto add_port = [&] {
                AlsaPort& record = ports.emplace_back();
                record.sequencer = sequencer;
                record.client = client;
                record.port = port;
                record.name = name;
                return &record;
            };
            if ((caps & kWritable) == kWritable) {
                AlsaPort* record = add_port();
                OutputDevice device;
                device.name = name;
                device.technology = MOD_MIDIPORT;
                device.driver = &kOutputDriver;
                device.context = record;
                outputs.push_back(std::move(device));
            }
            if ((caps & kReadable) == kReadable) {
                AlsaPort* record = add_port();
                InputDevice device;
                device.name = name;
                device.driver = &kInputDriver;
                device.context = record;
                inputs.push_back(std::move(device));
            }
        });
    for (auto& device : outputs) {
        registry.add_output(std::move(device));
    }
    for (auto& device : inputs) {
        registry.add_input(std::move(device));
    }
}

} // namespace win16::mmsystem
