// A device's own driver thread, for drivers whose sending does I/O (a file,
// the sequencer's socket). Short messages reach it through a preallocated
// ring: pushing takes no lock and allocates nothing, so the timer thread and
// device callbacks may send at interrupt time while the driver thread
// writes. A full ring drops the message and counts it; nothing ever waits
// on the interrupt side.
//
// Any thread may push (the ring is a bounded multi-producer queue with a
// sequence number per slot); only the driver thread takes. Task-time
// operations that must come after what was sent (a long message, a reset,
// closing) call drain() first.
#pragma once

#include "mmsystem/doorbell.h"
#include "mmsystem/midi_bytes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace win16::mmsystem {

class SendThread {
public:
    // deliver(context, message, time_us) runs on the driver thread, in
    // the order the messages were pushed; time_us is when they were sent.
    using Deliver = void (*)(void* context, const ShortMessage& message, uint64_t time_us);
    // flush(context) runs on the driver thread after each run of
    // deliveries, before it sleeps: a driver may gather what it delivers
    // and write it at once.
    using Flush = void (*)(void* context);

    SendThread(Deliver deliver, void* context, size_t capacity = 4096, Flush flush = nullptr);
    ~SendThread(); // delivers what is queued, then ends the thread

    bool push(const ShortMessage& message, uint64_t time_us);
    // Returns once everything pushed before the call has been delivered
    // (and flushed).
    void drain();
    // Messages lost to a full ring since the last call.
    uint64_t take_dropped() { return m_dropped.exchange(0); }

    SendThread(const SendThread&) = delete;
    SendThread& operator=(const SendThread&) = delete;

private:
    struct Slot {
        std::atomic<uint64_t> sequence;
        ShortMessage message;
        uint64_t time_us;
    };

    void run();
    bool take_one();

    const Deliver m_deliver;
    const Flush m_flush;
    void* const m_context;
    const size_t m_mask;
    std::unique_ptr<Slot[]> m_slots;
    std::atomic<uint64_t> m_write{0};
    uint64_t m_read = 0; // driver thread only
    std::atomic<uint64_t> m_delivered{0};
    std::atomic<uint64_t> m_dropped{0};
    // Rung by every push and by stop; the driver thread sleeps on it when
    // the ring is empty.
    Doorbell m_bell;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace win16::mmsystem
