// The rings between the MMSYSTEM side and the JACK process callback. Both
// are allocated when a port opens and never grow; neither side ever waits
// or locks, so the process callback keeps the house's interrupt-time rules.
//
// SlotRing: many writers (tasks and the timer thread send on one device),
// one reader (the process callback). Each slot carries a sequence number
// that tells writers it is free and the reader that it is filled.
//
// ByteRing: one writer, one reader, for variable-length records: the bytes
// of system-exclusive messages on the way out (tasks write them, one at a
// time under the port's task-side mutex), and received events on the way in
// (the process callback writes, the backend's reader thread takes).
#pragma once

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace win16::mmsystem {

template <typename T> class SlotRing {
public:
    explicit SlotRing(size_t capacity) : m_mask(capacity - 1), m_slots(new Slot[capacity]) {
        assert(capacity >= 2 && (capacity & m_mask) == 0);
        for (size_t i = 0; i < capacity; ++i) {
            m_slots[i].sequence.store(i, std::memory_order_relaxed);
        }
    }

    // Any thread. False when the ring is full.
    bool push(const T& value) {
        uint64_t position = m_write.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = m_slots[position & m_mask];
            const uint64_t sequence = slot.sequence.load(std::memory_order_acquire);
            const auto lag = static_cast<int64_t>(sequence - position);
            if (lag == 0) {
                if (m_write.compare_exchange_weak(position, position + 1,
                                                  std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.sequence.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (lag < 0) {
                return false;
            } else {
                position = m_write.load(std::memory_order_relaxed);
            }
        }
    }

    // The reader only: the oldest value, null when none is complete yet.
    const T* front() const {
        const Slot& slot = m_slots[m_read & m_mask];
        return slot.sequence.load(std::memory_order_acquire) == m_read + 1 ? &slot.value : nullptr;
    }

    // Any thread may ask whether anything waits (the reader's position is
    // only read, and a stale answer is a moment old).
    bool front_ready() const {
        return m_write.load(std::memory_order_acquire) !=
               m_read_shared.load(std::memory_order_acquire);
    }

    void pop() {
        m_slots[m_read & m_mask].sequence.store(m_read + m_mask + 1, std::memory_order_release);
        ++m_read;
        m_read_shared.store(m_read, std::memory_order_release);
    }

private:
    struct Slot {
        std::atomic<uint64_t> sequence;
        T value;
    };
    const size_t m_mask;
    std::unique_ptr<Slot[]> m_slots;
    std::atomic<uint64_t> m_write{0};
    uint64_t m_read = 0;
    std::atomic<uint64_t> m_read_shared{0};
};

class ByteRing {
public:
    explicit ByteRing(size_t capacity) : m_mask(capacity - 1), m_bytes(new uint8_t[capacity]) {
        assert(capacity >= 2 && (capacity & m_mask) == 0);
    }

    size_t capacity() const { return m_mask + 1; }
    // The writer's view: room it may fill now.
    size_t room() const {
        return capacity() -
               (m_write.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }
    // The reader's view: bytes it may take now.
    size_t filled() const {
        return m_write.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed);
    }

    // Writes the pieces as one record, or nothing when they do not fit.
    bool write(const void* a, size_t a_size, const void* b = nullptr, size_t b_size = 0) {
        if (room() < a_size + b_size) {
            return false;
        }
        uint64_t at = m_write.load(std::memory_order_relaxed);
        copy_in(at, a, a_size);
        copy_in(at + a_size, b, b_size);
        m_write.store(at + a_size + b_size, std::memory_order_release);
        return true;
    }

    // Copies the next size bytes out without taking them.
    void peek(void* out, size_t size) const {
        const uint64_t at = m_read.load(std::memory_order_relaxed);
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t done = 0; done < size;) {
            const size_t index = (at + done) & m_mask;
            const size_t run = std::min(size - done, capacity() - index);
            std::memcpy(bytes + done, m_bytes.get() + index, run);
            done += run;
        }
    }

    // The writer takes back its last record before the reader was told of
    // it.
    void unwrite(size_t size) {
        m_write.store(m_write.load(std::memory_order_relaxed) - size, std::memory_order_release);
    }

    void skip(size_t size) { m_read.store(m_read.load() + size, std::memory_order_release); }

    void read(void* out, size_t size) {
        peek(out, size);
        skip(size);
    }

private:
    void copy_in(uint64_t at, const void* from, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(from);
        for (size_t done = 0; done < size;) {
            const size_t index = (at + done) & m_mask;
            const size_t run = std::min(size - done, capacity() - index);
            std::memcpy(m_bytes.get() + index, bytes + done, run);
            done += run;
        }
    }

    const size_t m_mask;
    std::unique_ptr<uint8_t[]> m_bytes;
    std::atomic<uint64_t> m_write{0};
    std::atomic<uint64_t> m_read{0};
};

} // namespace win16::mmsystem
