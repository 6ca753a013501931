// The handles of open MIDI devices.
//
// Unlike most handle tables, these are looked up at interrupt time
// (midiOutShortMsg from the timer thread) while a task may be closing the
// same handle, so a lookup hands out shared ownership: an object found stays
// alive until the caller is done with it, even if it is closed meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace win16::mmsystem {

template <typename T> class OpenHandles {
public:
    // 0 when every handle is in use.
    uint16_t add(std::shared_ptr<T> object) {
        std::lock_guard lock(m_mutex);
        // Handles are not reused at once, so that a stale handle kept by a
        // careless client rarely reaches a device opened since.
        for (size_t tries = 0; tries < kCapacity; ++tries) {
            m_next = m_next % kCapacity + 1;
            if (m_slots.size() <= m_next) {
                m_slots.resize(m_next + 1);
            }
            if (!m_slots[m_next]) {
                m_slots[m_next] = std::move(object);
                return static_cast<uint16_t>(m_next);
            }
        }
        return 0;
    }

    std::shared_ptr<T> find(uint16_t handle) const {
        std::lock_guard lock(m_mutex);
        if (handle == 0 || handle >= m_slots.size()) {
            return nullptr;
        }
        return m_slots[handle];
    }

    void remove(uint16_t handle) {
        std::shared_ptr<T> last;
        std::lock_guard lock(m_mutex);
        if (handle != 0 && handle < m_slots.size()) {
            last = std::move(m_slots[handle]);
        }
    }

    // Calls fn(handle, object) for each entry, outside the table's lock
    // (fn may remove entries).
    template <typename Fn> void for_each(Fn fn) const {
        std::vector<std::pair<uint16_t, std::shared_ptr<T>>> entries;
        {
            std::lock_guard lock(m_mutex);
            for (size_t i = 1; i < m_slots.size(); ++i) {
                if (m_slots[i]) {
                    entries.emplace_back(static_cast<uint16_t>(i), m_slots[i]);
                }
            }
        }
        for (auto& [handle, object] : entries) {
            fn(handle, object);
        }
    }

private:
    // A device is single-client, so a few hundred handles are plenty.
    static constexpr size_t kCapacity = 256;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<T>> m_slots;
    size_t m_next = 0;
};

} // namespace win16::mmsystem
