// 16-bit handle tables.
//
// A handle is an index into a table; 0 is never a handle. Entries live in
// fixed chunks, so a pointer from find() stays valid until that handle is
// removed, whatever else is added meanwhile. Freed handles are reused only
// after the rest of the range has been handed out once more, so a stale
// handle goes on naming nothing for as long as possible.
//
// Every operation takes the table's own mutex; a pointer from find() is
// the caller's to guard (platform state is touched under the system lock).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace win16::kernel {

template <class T> class HandleTable {
public:
    // Handles are taken from first..last (first >= 1).
    explicit HandleTable(uint16_t first = 1, uint16_t last = 0xFFFF)
        : m_first(first ? first : 1), m_last(last), m_next(m_first) {}

    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // 0 when every handle of the range is in use.
    uint16_t add(T value) {
        std::lock_guard lock(m_mutex);
        const uint32_t span = uint32_t(m_last) - m_first + 1;
        for (uint32_t tried = 0; tried < span; ++tried) {
            const uint16_t h = m_next;
            m_next = (m_next == m_last) ? m_first : uint16_t(m_next + 1);
            std::optional<T>& slot = slot_for(h);
            if (!slot) {
                slot.emplace(std::move(value));
                ++m_size;
                return h;
            }
        }
        return 0;
    }

    T* find(uint16_t handle) {
        std::lock_guard lock(m_mutex);
        std::optional<T>* slot = existing_slot(handle);
        return (slot && *slot) ? &**slot : nullptr;
    }

    bool remove(uint16_t handle) {
        std::lock_guard lock(m_mutex);
        std::optional<T>* slot = existing_slot(handle);
        if (!slot || !*slot)
            return false;
        slot->reset();
        --m_size;
        return true;
    }

    // fn(uint16_t handle, T& value) for every live entry, in handle order.
    // Runs under the table's mutex: fn must not add or remove entries.
    template <class Fn> void for_each(Fn&& fn) {
        std::lock_guard lock(m_mutex);
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            if (!m_chunks[c])
                continue;
            for (size_t i = 0; i < kChunk; ++i) {
                std::optional<T>& slot = (*m_chunks[c])[i];
                if (slot)
                    fn(uint16_t(c * kChunk + i), *slot);
            }
        }
    }

    size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_size;
    }

private:
    static constexpr size_t kChunk = 256;
    using Chunk = std::array<std::optional<T>, kChunk>;

    std::optional<T>& slot_for(uint16_t h) {
        std::unique_ptr<Chunk>& chunk = m_chunks[h / kChunk];
        if (!chunk)
            chunk = std::make_unique<Chunk>();
        return (*chunk)[h % kChunk];
    }
    std::optional<T>* existing_slot(uint16_t h) {
        if (h == 0 || h < m_first || h > m_last || !m_chunks[h / kChunk])
            return nullptr;
        return &(*m_chunks[h / kChunk])[h % kChunk];
    }

    mutable std::mutex m_mutex;
    uint16_t m_first;
    uint16_t m_last;
    uint16_t m_next;
    size_t m_size = 0;
    std::array<std::unique_ptr<Chunk>, 65536 / kChunk> m_chunks{};
};

} // namespace win16::kernel
