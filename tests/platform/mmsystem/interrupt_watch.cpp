// The counting replacements of operator new and pthread_mutex_lock for the
// interrupt-time tests.
#include "interrupt_watch.h"

#include "mmsystem/interrupt_time.h"

#include <win16/mmsystem.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <pthread.h>
#include <vector>

std::atomic<int> g_allocations{0};
std::atomic<int> g_locks{0};

namespace {

void* counted_allocation(size_t size) {
    if (win16::mmsystem::in_interrupt_time()) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(size_t size) {
    return counted_allocation(size);
}
void* operator new[](size_t size) {
    return counted_allocation(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

#ifdef ZYM_COUNT_LOCKS
// glibc's own entry under its other name, which the replaced one forwards to.
extern "C" int glibc_mutex_lock(pthread_mutex_t* mutex);
__asm__(".symver glibc_mutex_lock, __pthread_mutex_lock@GLIBC_2.2.5");

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (win16::mmsystem::in_interrupt_time()) {
        g_locks.fetch_add(1, std::memory_order_relaxed);
    }
    return glibc_mutex_lock(mutex);
}
#endif

namespace {

std::atomic<int> g_careless_calls{0};

void CALLBACK careless(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    static std::mutex mutex;
    if (g_careless_calls.fetch_add(1) == 0) {
        std::lock_guard lock(mutex);
        delete new std::vector<int>(8);
    }
}

} // namespace

bool counters_see_a_careless_callback(void (*pause)()) {
    g_careless_calls = 0;
    const UINT timer = timeSetEvent(1, 1, careless, 0, TIME_PERIODIC);
    while (g_careless_calls.load() < 3) {
        pause();
    }
    timeKillEvent(timer);
    bool seen = g_allocations.load() >= 1;
#ifdef ZYM_COUNT_LOCKS
    seen = seen && g_locks.load() >= 1;
#endif
    g_allocations = 0;
    g_locks = 0;
    return seen;
}
