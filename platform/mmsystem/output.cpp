#include "mmsystem/output.h"

#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "mmsystem/deferred.h"
#include "mmsystem/notify.h"
#include "mmsystem/open_handles.h"
#include "mmsystem/registry.h"
#include "mmsystem/task_cleanup.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace win16::mmsystem {

namespace {

// Short messages come from tasks and at interrupt time (the timer thread)
// and take no lock: what they share (running status, the sounding notes,
// the closed flag and a count of sends under way) is atomic. The mutex
// guards the long messages' queue, which only tasks and the completion
// thread touch, and is never held while a client is notified, so a client
// that sends or closes from its callback finds nothing locked.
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
        if (!m_quiet.load()) {
            m_notifier.notify(HANDLE(m_handle), message, param1, 0);
        }
    }

    // Its task has ended: nothing may call back into it any more.
    void abandon() {
        m_quiet.store(true);
        reset();
        close();
    }

    MMRESULT short_message(DWORD packed) {
        // Raised before `closed` is looked at; close() does the reverse, so
        // it never closes the driver under a send.
        m_sending.fetch_add(1);
        if (m_closed.load()) {
            m_sending.fetch_sub(1);
            return MMSYSERR_INVALHANDLE;
        }
        ShortMessage message;
        MMRESULT result = MMSYSERR_INVALPARAM;
        if (m_running.expand(packed, message)) {
            track(message);
            send(message);
            const auto failure = m_device->driver->failure;
            result = failure ? failure(m_device->context) : MMSYSERR_NOERROR;
        }
        m_sending.fetch_sub(1);
        return result;
    }

    MMRESULT long_message(MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        if (m_closed.load()) {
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
        if (m_closed.load()) {
            return MMSYSERR_INVALHANDLE;
        }
        // Each word of notes is taken and cleared in one step, so a note
        // that the timer thread starts meanwhile is either silenced here or
        // left tracked for the next reset.
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t word = 0; word < kNoteWords; ++word) {
                uint32_t bits = m_notes[channel][word].exchange(0);
                while (bits != 0) {
                    const int bit = __builtin_ctz(bits);
                    bits &= bits - 1;
                    send({static_cast<uint8_t>(0x80 | channel),
                          static_cast<uint8_t>(word * 32 + bit), 0, 3});
                }
            }
        }
        for (uint8_t channel = 0; channel < 16; ++channel) {
            if (m_sustain[channel].exchange(false)) {
                send({static_cast<uint8_t>(0xB0 | channel), 64, 0, 3});
            }
        }
        m_running.clear();
        m_device->driver->reset(m_device->context);
        std::deque<Pending> returned;
        {
            std::lock_guard lock(m_mutex);
            returned.swap(m_queue);
            m_wire_free_us = kernel::now_us();
        }
        for (const Pending& pending : returned) {
            if (!pending.held) {
                DeferredQueue::instance().cancel(pending.work);
            }
            finish(pending.header);
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT close() {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed.load()) {
                return MMSYSERR_INVALHANDLE;
            }
            if (!m_queue.empty()) {
                return MIDIERR_STILLPLAYING;
            }
            m_closed.store(true);
        }
        // Sends under way end first; they are short.
        while (m_sending.load() != 0) {
            std::this_thread::yield();
        }
        m_device->driver->close(m_device->context);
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

    static constexpr uint8_t kNoteWords = 128 / 32;

    DeferredQueue::Id schedule_completion(MIDIHDR* header, uint64_t due_us) {
        std::weak_ptr<OpenOutput> weak = weak_from_this();
        return DeferredQueue::instance().schedule(due_us, [weak, header] {
            if (auto self = weak.lock()) {
                self->complete(header);
            }
        });
    }

    void complete(MIDIHDR* header) {
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_queue.begin(), m_queue.end(),
                                   [header](const Pending& p) { return p.header == header; });
            if (it == m_queue.end() || it->held) {
                return; // returned by a reset meanwhile
            }
            m_queue.erase(it);
        }
        finish(header);
    }

    void finish(MIDIHDR* header) {
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        notify(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
    }

    void send(const ShortMessage& message) {
        m_device->driver->send_short(m_device->context, message);
    }

    void set_note(uint8_t channel, uint8_t key, bool on) {
        const uint32_t bit = 1u << (key % 32);
        if (on) {
            m_notes[channel][key / 32].fetch_or(bit, std::memory_order_relaxed);
        } else {
            m_notes[channel][key / 32].fetch_and(~bit, std::memory_order_relaxed);
        }
    }

    // What is left sounding, so that a reset can silence exactly that.
    void track(const ShortMessage& message) {
        const uint8_t kind = message.status & 0xF0;
        const uint8_t channel = message.status & 0x0F;
        if (kind == 0x90 && message.data2 != 0) {
            set_note(channel, message.data1, true);
        } else if (kind == 0x80 || kind == 0x90) {
            set_note(channel, message.data1, false);
        } else if (kind == 0xB0) {
            if (message.data1 == 64) {
                m_sustain[channel].store(message.data2 >= 64, std::memory_order_relaxed);
            } else if (message.data1 == 121) {
                m_sustain[channel].store(false, std::memory_order_relaxed); // reset all controllers
            } else if (message.data1 >= 123) {
                for (auto& word : m_notes[channel]) {
                    word.store(0, std::memory_order_relaxed); // all notes off, mode messages
                }
            }
        } else if (message.status == 0xFF) {
            forget_notes();
        }
    }

    void forget_notes() {
        for (auto& channel : m_notes) {
            for (auto& word : channel) {
                word.store(0, std::memory_order_relaxed);
            }
        }
        for (auto& pedal : m_sustain) {
            pedal.store(false, std::memory_order_relaxed);
        }
    }

    const UINT m_device_id;
    OutputDevice* const m_device;
    const Notifier m_notifier;
    kernel::Task* const m_owner;
    std::atomic<bool> m_quiet{false};
    HMIDIOUT m_handle;
    std::atomic<bool> m_closed{false};
    std::atomic<uint32_t> m_sending{0};
    RunningStatus m_running;
    std::atomic<uint32_t> m_notes[16][kNoteWords] = {};
    std::atomic<bool> m_sustain[16] = {};
    std::mutex m_mutex; // the long messages' queue and wire time
    std::deque<Pending> m_queue;
    uint64_t m_wire_free_us = 0;
};

// Never destroyed: interrupt-time threads may still look handles up while
// the process exits.
OpenHandles<OpenOutput>& handles() {
    return kernel::process_wide<OpenHandles<OpenOutput>>();
}

// The port last opened on each device, for the devices that must reach it.
struct OpenByDevice {
    std::mutex mutex;
    std::deque<std::weak_ptr<OpenOutput>> ports;
};

OpenByDevice& open_by_device() {
    return kernel::process_wide<OpenByDevice>();
}

void remember_open(UINT device_id, const std::shared_ptr<OpenOutput>& port) {
    std::lock_guard lock(open_by_device().mutex);
    if (open_by_device().ports.size() <= device_id) {
        open_by_device().ports.resize(device_id + 1);
    }
    open_by_device().ports[device_id] = port;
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
        std::lock_guard lock(open_by_device().mutex);
        for (const auto& weak : open_by_device().ports) {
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

// At interrupt time too: a lease on the handle, no lock, no allocation.
MMRESULT midiOutShortMsg(HMIDIOUT hMidiOut, DWORD dwMsg) {
    auto port = handles().lease(hMidiOut.value);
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
