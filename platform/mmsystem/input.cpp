// Open MIDI input devices: parsing what the device receives into MIM_DATA
// and system-exclusive buffers, time stamps since midiInStart, and the
// buffer protocol behind the midiIn* calls.
#include "kernel/clock.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "mmsystem/driver.h"
#include "mmsystem/notify.h"
#include "mmsystem/open_handles.h"
#include "mmsystem/registry.h"
#include "mmsystem/task_cleanup.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

namespace win16::mmsystem {

namespace {

class OpenInput final : public InputSink, private InputEvents {
public:
    OpenInput(UINT device_id, InputDevice* device, const Notifier& notifier)
        : m_device_id(device_id), m_device(device), m_notifier(notifier),
          m_owner(kernel::current_task()) {}

    UINT device_id() const { return m_device_id; }
    kernel::Task* owner() const { return m_owner; }
    void set_handle(HMIDIIN handle) { m_handle = handle; }
    void notify(UINT message, DWORD_PTR param1, DWORD_PTR param2) {
        if (!m_quiet.load()) {
            m_notifier.notify(HANDLE(m_handle), message, param1, param2);
        }
    }

    // Its task has ended: nothing may call back into it any more.
    void abandon() {
        m_quiet.store(true);
        reset();
        close();
    }

    // From the driver's thread (interrupt time). One byte at a time under
    // the lock, which tasks hold only for a few instructions; what the byte
    // completed is told to the client after the lock is let go, so that a
    // callback never runs inside a device's lock.
    void receive(const uint8_t* bytes, size_t size, uint64_t time_us) override {
        for (size_t i = 0; i < size; ++i) {
            if (!while_receiving(time_us, [&] { m_parser.feed(bytes[i], *this); })) {
                return;
            }
        }
    }

    // The driver had to drop what it received: an error the client hears.
    void overflow(uint64_t time_us) override {
        while_receiving(time_us, [&] { collect(MIM_ERROR, 0, stamp()); });
    }

    MMRESULT add_buffer(MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        if (!(header->dwFlags & MHDR_PREPARED)) {
            return MIDIERR_UNPREPARED;
        }
        if ((header->dwFlags & MHDR_INQUEUE) ||
            std::find(m_buffers.begin(), m_buffers.end(), header) != m_buffers.end()) {
            return MIDIERR_STILLPLAYING;
        }
        header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
        header->dwBytesRecorded = 0;
        m_buffers.push_back(header);
        return MMSYSERR_NOERROR;
    }

    bool queued(const MIDIHDR* header) {
        std::lock_guard lock(m_mutex);
        return std::find(m_buffers.begin(), m_buffers.end(), header) != m_buffers.end();
    }

    MMRESULT start() {
        std::lock_guard lock(m_mutex);
        if (!m_started) {
            m_started = true;
            m_start_us = kernel::now_us();
            m_parser.reset();
        }
        return MMSYSERR_NOERROR;
    }

    // A buffer that holds part of a message goes back with what it has;
    // empty ones stay queued.
    MMRESULT stop() {
        Collected out;
        {
            std::lock_guard lock(m_mutex);
            m_out = &out;
            if (m_started && !m_buffers.empty() && m_buffers.front()->dwBytesRecorded > 0) {
                return_front(MIM_LONGDATA);
            }
            m_started = false;
            m_parser.reset();
            m_out = nullptr;
        }
        deliver(out);
        return MMSYSERR_NOERROR;
    }

    MMRESULT reset() {
        std::deque<MIDIHDR*> returned;
        DWORD time = 0;
        {
            std::lock_guard lock(m_mutex);
            m_started = false;
            m_parser.reset();
            m_time_us = kernel::now_us();
            time = stamp();
            returned.swap(m_buffers);
        }
        for (MIDIHDR* header : returned) {
            header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
            notify(MIM_LONGDATA, reinterpret_cast<DWORD_PTR>(header), time);
        }
        return MMSYSERR_NOERROR;
    }

    MMRESULT close() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_buffers.empty()) {
                return MIDIERR_STILLPLAYING;
            }
            m_closed = true;
        }
        // Outside the lock: the driver may wait for a delivery in progress,
        // which finds the port closed and reports nothing.
        m_device->driver->close(m_device->context);
        notify(MIM_CLOSE, 0, 0);
        return MMSYSERR_NOERROR;
    }

private:
    // Runs step under the lock with the parser's events collected, then
    // tells the client; false when the port no longer receives.
    template <typename Step> bool while_receiving(uint64_t time_us, Step step) {
        Collected out;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed || !m_started) {
                return false;
            }
            m_time_us = time_us;
            m_out = &out;
            step();
            m_out = nullptr;
        }
        deliver(out);
        return true;
    }

    // The notifications one byte gives (at most two: a sysex buffer that a
    // status byte ends, then a real-time message), kept until the lock is
    // let go.
    struct Collected {
        struct Item {
            UINT message;
            DWORD_PTR param1;
            DWORD param2;
        };
        Item items[4];
        int count = 0;
    };

    void collect(UINT message, DWORD_PTR param1, DWORD param2) {
        if (m_out && m_out->count < 4) {
            m_out->items[m_out->count++] = {message, param1, param2};
        }
    }

    void deliver(const Collected& out) {
        for (int i = 0; i < out.count; ++i) {
            notify(out.items[i].message, out.items[i].param1, out.items[i].param2);
        }
    }

    DWORD stamp() const {
        return static_cast<DWORD>((m_time_us > m_start_us ? m_time_us - m_start_us : 0) / 1000);
    }

    void short_message(const ShortMessage& message) override {
        collect(MIM_DATA, message.packed(), stamp());
    }
    void stray_byte(uint8_t byte) override { collect(MIM_ERROR, byte, stamp()); }

    void sysex_byte(uint8_t byte) override {
        if (m_buffers.empty()) {
            return; // the client gave no buffer: the byte is lost, as on a cable
        }
        MIDIHDR* header = m_buffers.front();
        header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
        if (header->dwBytesRecorded >= header->dwBufferLength && byte != 0xF7) {
            return_front(MIM_LONGDATA);
        }
    }

    void sysex_end(bool complete) override {
        if (!m_buffers.empty() && m_buffers.front()->dwBytesRecorded > 0) {
            return_front(complete ? MIM_LONGDATA : MIM_LONGERROR);
        }
    }

    void return_front(UINT message) {
        MIDIHDR* header = m_buffers.front();
        m_buffers.pop_front();
        header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
        collect(message, reinterpret_cast<DWORD_PTR>(header), stamp());
    }

    const UINT m_device_id;
    InputDevice* const m_device;
    const Notifier m_notifier;
    kernel::Task* const m_owner;
    std::atomic<bool> m_quiet{false};
    HMIDIIN m_handle;
    // Never held while a client is called back, so a callback may add a
    // buffer again on the same handle.
    std::mutex m_mutex;
    Collected* m_out = nullptr; // where the parser's events go, under m_mutex
    bool m_closed = false;
    bool m_started = false;
    uint64_t m_start_us = 0;
    uint64_t m_time_us = 0;
    InputParser m_parser;
    std::deque<MIDIHDR*> m_buffers;
};

// Never destroyed: a driver's thread may still deliver while the process
// exits.
OpenHandles<OpenInput>& handles() {
    return kernel::process_wide<OpenHandles<OpenInput>>();
}

std::shared_ptr<OpenInput> find(HMIDIIN handle) {
    return handles().find(handle.value);
}

void forget(HMIDIIN handle, const OpenInput& port) {
    handles().remove(handle.value);
    DeviceRegistry::instance().release_input(port.device_id());
}

void close_inputs_of(kernel::Task* task) {
    handles().for_each([task](uint16_t handle, const std::shared_ptr<OpenInput>& port) {
        if (port->owner() == task) {
            port->abandon();
            forget(HMIDIIN(handle), *port);
        }
    });
}

bool valid_header(const MIDIHDR* header, UINT size) {
    return header != nullptr && size >= sizeof(MIDIHDR);
}

} // namespace

} // namespace win16::mmsystem

using namespace win16::mmsystem;

extern "C" {

UINT midiInGetNumDevs() {
    return DeviceRegistry::instance().input_count();
}

MMRESULT midiInGetDevCaps(UINT uDeviceID, LPMIDIINCAPS lpCaps, UINT uSize) {
    if (lpCaps == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    const InputDevice* device = DeviceRegistry::instance().input(uDeviceID);
    if (device == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    MIDIINCAPS caps{};
    caps.vDriverVersion = 0x0100;
    std::strncpy(caps.szPname, device->name.c_str(), MAXPNAMELEN - 1);
    std::memcpy(lpCaps, &caps, std::min<size_t>(uSize, sizeof caps));
    return MMSYSERR_NOERROR;
}

MMRESULT midiInOpen(LPHMIDIIN lphMidiIn, UINT uDeviceID, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD dwFlags) {
    if (lphMidiIn == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *lphMidiIn = HMIDIIN();
    DeviceRegistry& registry = DeviceRegistry::instance();
    InputDevice* device = registry.input(uDeviceID);
    if (device == nullptr) {
        return MMSYSERR_BADDEVICEID;
    }
    Notifier notifier;
    if (const MMRESULT bad = Notifier::make(dwCallback, dwInstance, dwFlags, notifier)) {
        return bad;
    }
    if (!registry.claim_input(uDeviceID)) {
        return MMSYSERR_ALLOCATED;
    }
    std::shared_ptr<OpenInput> port;
    uint16_t handle = 0;
    try {
        port = std::make_shared<OpenInput>(uDeviceID, device, notifier);
        handle = handles().add(port);
    } catch (const std::bad_alloc&) {
        handle = 0;
    }
    if (handle == 0) {
        registry.release_input(uDeviceID);
        return MMSYSERR_NOMEM;
    }
    port->set_handle(HMIDIIN(handle));
    if (const MMRESULT refused = device->driver->open(device->context, port.get())) {
        handles().remove(handle);
        registry.release_input(uDeviceID);
        return refused;
    }
    if (port->owner() != nullptr) {
        on_task_exit(close_inputs_of);
    }
    *lphMidiIn = HMIDIIN(handle);
    port->notify(MIM_OPEN, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInClose(HMIDIIN hMidiIn) {
    auto port = find(hMidiIn);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    const MMRESULT result = port->close();
    if (result == MMSYSERR_NOERROR) {
        forget(hMidiIn, *port);
    }
    return result;
}

MMRESULT midiInPrepareHeader(HMIDIIN hMidiIn, LPMIDIHDR lpMidiInHdr, UINT uSize) {
    if (!find(hMidiIn)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiInHdr, uSize) || lpMidiInHdr->lpData == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    lpMidiInHdr->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInUnprepareHeader(HMIDIIN hMidiIn, LPMIDIHDR lpMidiInHdr, UINT uSize) {
    auto port = find(hMidiIn);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiInHdr, uSize)) {
        return MMSYSERR_INVALPARAM;
    }
    if ((lpMidiInHdr->dwFlags & MHDR_INQUEUE) || port->queued(lpMidiInHdr)) {
        return MIDIERR_STILLPLAYING;
    }
    lpMidiInHdr->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInAddBuffer(HMIDIIN hMidiIn, LPMIDIHDR lpMidiInHdr, UINT uSize) {
    auto port = find(hMidiIn);
    if (!port) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!valid_header(lpMidiInHdr, uSize) || lpMidiInHdr->dwBufferLength == 0) {
        return MMSYSERR_INVALPARAM;
    }
    return port->add_buffer(lpMidiInHdr);
}

MMRESULT midiInStart(HMIDIIN hMidiIn) {
    auto port = find(hMidiIn);
    return port ? port->start() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInStop(HMIDIIN hMidiIn) {
    auto port = find(hMidiIn);
    return port ? port->stop() : MMSYSERR_INVALHANDLE;
}

MMRESULT midiInReset(HMIDIIN hMidiIn) {
    auto port = find(hMidiIn);
    return port ? port->reset() : MMSYSERR_INVALHANDLE;
}

} // extern "C"
