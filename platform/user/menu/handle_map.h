// A small table of 16-bit handles for the menu and accelerator objects.
//
// Handles are taken from a range of their own (starting well above the
// command numbers programs use), because a popup item's "command" is its
// menu handle: a search by command number must not mistake an ordinary
// command for a popup.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace win16::user {

template <class T>
class HandleMap {
public:
    HandleMap(uint16_t first, uint16_t last) : m_first(first), m_last(last), m_next(first) {}

    // 0 when the range is full.
    uint16_t add(std::unique_ptr<T> object) {
        std::lock_guard lock(m_mutex);
        const uint32_t span = static_cast<uint32_t>(m_last) - m_first + 1;
        for (uint32_t tries = 0; tries < span; ++tries) {
            const uint16_t h = m_next;
            m_next = (m_next == m_last) ? m_first : static_cast<uint16_t>(m_next + 1);
            if (!m_objects.contains(h)) {
                m_objects.emplace(h, std::move(object));
                return h;
            }
        }
        return 0;
    }

    T* find(uint16_t h) {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(h);
        return it == m_objects.end() ? nullptr : it->second.get();
    }

    std::unique_ptr<T> take(uint16_t h) {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(h);
        if (it == m_objects.end()) {
            return nullptr;
        }
        auto object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }

private:
    std::mutex m_mutex;
    std::map<uint16_t, std::unique_ptr<T>> m_objects;
    uint16_t m_first;
    uint16_t m_last;
    uint16_t m_next;
};

} // namespace win16::user
