// Counts allocations (operator new) and mutex locks (pthread_mutex_lock)
// made at interrupt time, as the platform marks it. A test binary that
// links interrupt_watch.cpp gets the global operator new and
// pthread_mutex_lock replaced by versions that count there; it first shows
// that the counters see a callback that allocates and locks.
#pragma once

#include <atomic>

// A sanitizer keeps pthread_mutex_lock for itself; there only allocations
// are counted.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZYM_COUNT_LOCKS 1
#endif

extern std::atomic<int> g_allocations;
extern std::atomic<int> g_locks;

// Runs a multimedia timer whose first call allocates and locks, calling
// pause() until it has run three times; true when the counters saw what it
// did. The counters are zero again afterwards.
bool counters_see_a_careless_callback(void (*pause)());
