// A moveable global block locked for the length of a scope: locked when the
// guard is made, unlocked when it ends, on every path out. A guard made
// with no block, or whose lock was refused, holds nothing and tests false.
#pragma once

#include <win16/kernel.h>
#include <win16/types.h>

#include <cstddef>

template <typename T> class GlobalLocked {
public:
    GlobalLocked() = default;
    explicit GlobalLocked(HGLOBAL block) { lock(block); }
    ~GlobalLocked() { unlock(); }
    GlobalLocked(const GlobalLocked&) = delete;
    GlobalLocked& operator=(const GlobalLocked&) = delete;

    // Unlocks what the guard holds and locks block instead (after a block
    // grew, the same handle may lie elsewhere).
    void reset(HGLOBAL block = HGLOBAL{}) {
        unlock();
        lock(block);
    }

    explicit operator bool() const { return m_data != nullptr; }
    T* get() const { return m_data; }
    T* operator->() const { return m_data; }
    T& operator[](std::size_t i) const { return m_data[i]; }
    HGLOBAL handle() const { return m_block; }

private:
    void lock(HGLOBAL block) {
        m_block = block;
        m_data = block ? static_cast<T*>(GlobalLock(block)) : nullptr;
    }
    void unlock() {
        if (m_data) {
            GlobalUnlock(m_block);
        }
        m_block = HGLOBAL{};
        m_data = nullptr;
    }

    HGLOBAL m_block{};
    T* m_data = nullptr;
};
