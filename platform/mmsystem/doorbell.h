// A wake-up that interrupt time may ring: an atomic count and a futex, no
// lock and no allocation. One thread waits on it.
//
// Inside a wake batch (the timer's period) the futex is woken when the
// batch ends, once for all the rings of the period; the bell's owner may
// end meanwhile (a task closes the device), so the destructor waits for
// the rings other threads still owe.
#pragma once

#include "kernel/wake_batch.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace win16::mmsystem {

class Doorbell {
public:
    Doorbell() = default;
    ~Doorbell() {
        kernel::ring_now_for(this); // ended inside this thread's own batch
        while (m_owed.load() != 0) {
            std::this_thread::yield();
        }
    }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // The count to give wait(): take it before looking for work.
    uint32_t count() const { return m_count.load(); }

    void ring() {
        m_count.fetch_add(1);
        m_owed.fetch_add(1);
        if (!kernel::ring_after_batch(&Doorbell::wake_sleeper, this)) {
            m_owed.fetch_sub(1); // the batch rings this bell already
        }
    }

    // Returns once the bell rang after count() gave `seen` (at once if it
    // did already).
    void wait(uint32_t seen) {
        m_sleeping.store(true);
        while (m_count.load() == seen) {
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_count), FUTEX_WAIT_PRIVATE, seen,
                    nullptr, nullptr, 0);
        }
        m_sleeping.store(false);
    }

private:
    static void wake_sleeper(void* self) {
        auto* bell = static_cast<Doorbell*>(self);
        if (bell->m_sleeping.load()) {
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell->m_count), FUTEX_WAKE_PRIVATE,
                    INT_MAX, nullptr, nullptr, 0);
        }
        bell->m_owed.fetch_sub(1); // the last touch: the bell may go now
    }

    std::atomic<uint32_t> m_count{0};
    std::atomic<bool> m_sleeping{false};
    std::atomic<uint32_t> m_owed{0}; // rings whose wake is still to come
};

} // namespace win16::mmsystem
