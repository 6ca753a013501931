#include "mmsystem/send_thread.h"

namespace win16::mmsystem {

namespace {

size_t power_of_two_at_least(size_t n) {
    size_t size = 2;
    while (size < n) {
        size *= 2;
    }
    return size;
}

} // namespace

SendThread::SendThread(Deliver deliver, void* context, size_t capacity, Flush flush)
    : m_deliver(deliver), m_flush(flush), m_context(context),
      m_mask(power_of_two_at_least(capacity) - 1), m_slots(new Slot[m_mask + 1]) {
    for (size_t i = 0; i <= m_mask; ++i) {
        m_slots[i].sequence.store(i, std::memory_order_relaxed);
    }
    m_thread = std::thread([this] { run(); });
}

SendThread::~SendThread() {
    m_stop.store(true);
    m_bell.ring();
    m_thread.join();
}

bool SendThread::push(const ShortMessage& message, uint64_t time_us) {
    uint64_t position = m_write.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = m_slots[position & m_mask];
        const uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
        if (sequence == position) {
            if (m_write.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                slot.message = message;
                slot.time_us = time_us;
                slot.sequence.store(position + 1, std::memory_order_release);
                m_bell.ring();
                return true;
            }
        } else if (sequence < position) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return false; // full: the driver thread is a whole ring behind
        } else {
            position = m_write.load(std::memory_order_relaxed);
        }
    }
}

bool SendThread::take_one() {
    Slot& slot = m_slots[m_read & m_mask];
    if (slot.sequence.load(std::memory_order_acquire) != m_read + 1) {
        return false;
    }
    const ShortMessage message = slot.message;
    const uint64_t time_us = slot.time_us;
    slot.sequence.store(m_read + m_mask + 1, std::memory_order_release);
    ++m_read;
    m_deliver(m_context, message, time_us);
    return true;
}

void SendThread::run() {
    for (;;) {
        const uint32_t seen = m_bell.count();
        if (take_one()) {
            while (take_one()) {
            }
            if (m_flush) {
                m_flush(m_context);
            }
            m_delivered.store(m_read, std::memory_order_release);
            continue;
        }
        if (m_stop.load()) {
            return;
        }
        m_bell.wait(seen);
    }
}

void SendThread::drain() {
    const uint64_t target = m_write.load();
    m_bell.ring();
    while (m_delivered.load(std::memory_order_acquire) < target) {
        std::this_thread::yield();
    }
}

} // namespace win16::mmsystem
