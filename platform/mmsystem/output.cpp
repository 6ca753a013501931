#include "mmsystem/output.h"

#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "mmsystem/deferred.h"
#include "mmsystem/notify.h"
#include "mmsystem/open_handles.h"
#include "mmsystem/registry.h"
#include "mmsystem/task_cleanup.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

namespace win16::mmsystem {

namespace {

class OpenOutput : public std::enable_shared_from_this<OpenOutput> {
public:
    OpenOutput(UINT device_id, OutputDevice* device, const Notifier& notifier)
        : m_device_id(device_id), m_device(device), m_notifier(notifier),
          m_owner(kernel::current_task()) {}

    UINT device_id() const { return m_device_id; }
    const OutputDevice* device() const { return m_device; }
    kernel::Task* owner() const { return m_owner; }
    void set_handle(HMIDIOUT handle) { m_handle = handle; }

    void notify(UINT message, DWORD_PTR param1) {
        if (!m_quiet) {
            m_notifier.notify(HANDLE(m_handle), message, param1, 0);
        }
    }

    // Its task has ended: nothing may call back into it any more.
    void abandon() {
        std::lock_guard lock(m_mutex);
        m_quiet = true;
        reset();
        close();
    }

    MMRESULT short_message(DWORD packed) {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return MMSYSERR_INVALHANDLE;
        }
        ShortMessage message;
        if (!m_running.expand(packed, message)) {
            return MMSYSERR_INVALPARAM;
        }
        track(message);
        m_device->driver->send_short(m_device->context, message);
        return MMSYSERR_NOERROR;
    }

    MMRESULT long_message(MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return MMSYSERR_INVALHANDLE;
        }
        if (!(header->dwFlags & MHDR_PREPARED)) {
            return MIDIERR_UNPREPARED;
        }
        if (header->dwFlags & MHDR_INQUEUE) {
            return MIDIERR_STILLPLAYING;
        }
        header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
        const size_t size = header->dwBufferLength;
        // A long message ends any running status on the cable.
        m_running.clear();
        const bool taken = m_device->driver->send_long(
            m_device->context, reinterpret_cast<const uint8_t*>(header->lpData), size);
        const uint64_t now = kernel::now_us();
        m_wire_free_us = std::max(m_wire_free_us, now) + size * kMicrosecondsPerByte;
        Pending pending{header, m_wire_free_us, 0, !taken};
        if (taken) {
            pending.work = schedule_completion(header, pending.due_us);
        }
        m_queue.push_back(pending);
        return MMSYSERR_NOERROR;
    }

    void release_held() {
        std::lock_guard lock(m_mutex);
        for (Pending& pending : m_queue) {
            if (pending.held) {
                pending.held = false;
                pending.work = schedule_completion(pending.header, pending.due_us);
            }
        }
    }

    MMRESULT reset() {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return MMSYSERR_INVALHANDLE;
        }
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t key = 0; key < 128; ++key) {
                if (m_notes[channel][key]) {
                    send({static_cast<uint8_t>(0x80 | channel), key, 0, 3});
                }
            }
        }
        for (uint8_t channel = 0; channel < 16; ++channel) {
            if (m_sustain[channel]) {
                send({static_cast<uint8_t>(0xB0 | channel), 64, 0, 3});
            }
        }
        forget_notes();
        m_running.clear();
        m_device->driver->reset(m_device->context);
        std::deque<Pending> returned;
        returned.swap(m_queue);
        for (const Pending& pending : returned) {
            if (!pending.held) {
                DeferredQueue::instance().cancel(pending.work);
            }
            finish(pending.header);
        }
        m_wire_free_us = kernel::now_us();
        return MMSYSERR_NOERROR;
    }

    MMRESULT close() {
        std::lock_guard lock(m_mutex);
        if (m_closed) {
            return MMSYSERR_INVALHANDLE;
        }
        if (!m_queue.empty()) {
            return MIDIERR_STILLPLAYING;
        }
        m_device->driver->close(m_device->context);
        m_closed = true;
        notify(MOM_CLOSE, 0);
        return MMSYSERR_NOERROR;
    }

    bool busy_with(const MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_queue.begin(), m_queue.end(),
                           [header](const Pending& p) { return p.header == header; });
    }

private:
    struct Pending {
        MIDIHDR* header;
        uint64_t due_us;
        DeferredQueue::Id work;
        bool held;
    };

    DeferredQueue::Id schedule_completion(MIDIHDR* header, uint64_t due_us) {
        std::weak_ptr<OpenOutput> weak = weak_from_this();
        return DeferredQueue::instance().schedule(due_us, [weak, header] {
            if (auto self = weak.lock()) {
                self->complete(header);
            }
        });
    }

    void complete(MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_queue.begin(), m_queue.end(),
                               [header](const Pending& p) { return p.header == header; });
        if (it == m_queue.end() || it->held) {
            return; // returned by a reset meanwhile
        }
        m_queue.erase(it);
        finish(header);
    }

    void finish(MIDIHDR* header) {
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        notify(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    }

    void send(const ShortMessage& message) {
        m_device->driver->send_short(m_device->context, message);
    }

    // What is left sounding, so that a reset can silence exactly that.
    void track(const ShortMessage& message) {
        const uint8_t kind = message.status & 0xF0;
        const uint8_t channel = message.status & 0x0F;
        if (kind == 0x90 && message.data2 != 0) {
            m_notes[channel].set(message.data1);
        } else if (kind == 0x80 || kind == 0x90) {
            m_notes[channel].reset(message.data1);
        } else if (kind == 0xB0) {
            if (message.data1 == 64) {
                m_sustain[channel] = message.data2 >= 64;
            } else if (message.data1 == 121) {
                m_sustain[channel] = false; // reset all controllers
            } else if (message.data1 >= 123) {
                m_notes[channel].reset(); // all notes off and the mode messages
            }
        } else if (message.status == 0xFF) {
            forget_notes();
        }
    }

    void forget_notes() {
        for (auto& keys : m_notes) {
            keys.reset();
        }
        std::fill(std::begin(m_sustain), std::end(m_sustain), false);
    }

    const UINT m_device_id;
    OutputDevice* const m_device;
    const Notifier m_notifier;
    kernel::Task* const m_owner;
    bool m_quiet = false;
    HMIDIOUT m_handle;
    // Recursive: a MOM_DONE callback may send again on the same handle.
    std::recursive_mutex m_mutex;
    bool m_closed = false;
    RunningStatus m_running;
    std::bitset<128> m_notes[16];
    bool m_sustain[16] = {};
    std::deque<Pending> m_queue;
    uint64_t m_wire_free_us = 0;
};

// Never destroyed: interrupt-time threads may still look handles up while
// the process exits.
OpenHandles<OpenOutput>& handles() {
    static auto* table = new OpenHandles<OpenOutput>;
    return *table;
}

std::mutex g_open_mutex;
std::deque<std::weak_ptr<OpenOutput>> g_open_by_device;

void remember_open(UINT device_id, const std::shared_ptr<OpenOutput>& port) {
    std::lock_guard lock(g_open_mutex);
    if (g_open_by_device.size() <= device_id) {
        g_open_by_device.resize(device_id + 1);
    }
    g_open_by_device[device_id] = port;
}

std::shared_ptr<OpenOutput> find(HMIDIOUT handle) {
    return handles().find(handle.value);
}

bool valid_header(const MIDIHDR* header, UINT size) {
    return header != nullptr && size >= sizeof(MIDIHDR);
}

void forget(HMIDIOUT handle, const OpenOutput& port) {
    handles().remove(handle.value);
    DeviceRegistry::instance().release_output(port.device_id());
}

void close_outputs_of(kernel::Task* task) {
    handles().for_each([task](uint16_t handle, const std::shared_ptr<OpenOutput>& port) {
        if (port->owner() == task) {
            port->abandon();
            forget(HMIDIOUT(handle), *port);
        }
    });
}

void fill_caps(const OutputDevice& device, MIDIOUTCAPS& caps) {
    caps.vDriverVersion = 0x0100;
    std::strncpy(caps.szPname, device.name.c_str(), MAXPNAMELEN - 1);
    caps.wTechnology = device.technology;
    caps.wVoices = device.voices;
    caps.wNotes = device.notes;
    caps.wChannelMask = device.channel_mask;
    caps.dwSupport = device.support;
}

} // namespace

void release_held_buffers(const OutputDevice* device) {
    std::vector<std::shared_ptr<OpenOutput>> ports;
    {
        std::lock_guard lock(g_open_mutex);
        for (const auto& weak : g_open_by_device) {
            if (auto port = weak.lock(); port && port->device() == device) {
                ports.push_back(port);
            }
        }
    }
    for (const auto& port : ports) {
        port->release_held();
    }
}

} // namespace win16::mmsystem

using namespace win16::mmsystem;

extern "C" {

UINT midiOutGetNumDevs() {
    return DeviceRegistry::instance().output_count();
}

MMRESULT midiOutGetDevCaps(UINT uDeviceID, LPMIDIOUTCAPS lpCaps, UINT uSize) {
    if (lpCaps == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    DeviceRegistry& registry = DeviceRegistry::instance();
    MIDIOUTCAPS caps{};
    if (uDeviceID == MIDI_MAPPER) {
        if (!registry.mapper_target()) {
            return MMSYSERR_BADDEVICEID;
        }
        OutputDevice mapper;
        mapper.name = "MIDI Mapper";
        mapper.technology = MOD_MAPPER;
        fill_caps(mapper, caps);
    } else {
        const OutputDevice* device = registry.output(uDeviceID);
        if (device == nullptr) {
            return MMSYSERR_BADDEVICEID;
        }
        fill_caps(*device, caps);
    }
    std::memcpy(lpCaps, &caps, std::min<size_t>(uSize, sizeof caps));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(LPHMIDIOUT lphMidiOut, UINT uDeviceID, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD dwFlags) {
    if (lphMidiOut == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *lphMidiOut = HMIDIOUT();
    DeferredQueue::instance();
    DeviceRegistry& registry = DeviceRegistry::instance();
    UINT id = uDeviceID;
    if (uDeviceID == MIDI_MAPPER) {
        const auto target = registry.mapper_target();
        if (!target) {
            return MMSYSERR_BADDEVICEID;
        }
        id = *target;
    }
    OutputDevice* device = registry.output(id);
    if (device == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    Notifier notifier;
    if (const MMRESULT bad = Notifier::make(dwCallback, dwInstance, dwFlags, notifier)) {
        return bad;
    }
    if (!registry.claim_output(id)) {
        return MMSYSERR_ALLOCATED;
    }
    std::shared_ptr<OpenOutput> port;
    uint16_t handle = 0;
    try {
        port = std::make_shared<OpenOutput>(id, device, notifier);
        handle = handles().add(port);
        remember_open(id, port);
    } catch (const std::bad_alloc&) {
        handle = 0;
    }
    if (handle == 0) {
        registry.release_output(id);
        return MMSYSERR_NOMEM;
    }
    if (const MMRESULT refused = device->driver->open(device->context)) {
        handles().remove(handle);
        registry.release_output(id);
        return refused;
    }
    if (port->owner() != nullptr) {
        on_task_exit(close_outputs_of);
    }
    port->set_handle(HMIDIOUT(handle));
    *lphMidiOut = HMIDIOUT(handle);
    port->notify(MOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT hMidiOut) {
    auto port = find(hMidiOut);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    const MMRESULT result = port->close();
    if (result == MMSYSERR_NOERROR) {
        forget(hMidiOut, *port);
    }
    return result;
}

MMRESULT midiOutPrepareHeader(HMIDIOUT hMidiOut, LPMIDIHDR lpMidiOutHdr, UINT uSize) {
    if (!find(hMidiOut)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiOutHdr, uSize) || lpMidiOutHdr->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    lpMidiOutHdr->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT hMidiOut, LPMIDIHDR lpMidiOutHdr, UINT uSize) {
    auto port = find(hMidiOut);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiOutHdr, uSize)) {
        return MMSYSERR_INVALPARAM;
    }
    if ((lpMidiOutHdr->dwFlags & MHDR_INQUEUE) || port->busy_with(lpMidiOutHdr)) {
        return MIDIERR_STILLPLAYING;
    }
    lpMidiOutHdr->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT hMidiOut, DWORD dwMsg) {
    auto port = find(hMidiOut);
    return port ? port->short_message(dwMsg) : MMSYSERR_INVALHANDLE;
}

MMRESULT midiOutLongMsg(HMIDIOUT hMidiOut, LPMIDIHDR lpMidiOutHdr, UINT uSize) {
    auto port = find(hMidiOut);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiOutHdr, uSize)) {
        return MMSYSERR_INVALPARAM;
    }
    return port->long_message(lpMidiOutHdr);
}

MMRESULT midiOutReset(HMIDIOUT hMidiOut) {
    auto port = find(hMidiOut);
    return port ? port->reset() : MMSYSERR_INVALHANDLE;
}

} // extern "C"
