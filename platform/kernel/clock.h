// The session clock.
//
// Time counts from the start of the session (the process). In real mode it
// follows the monotonic clock. In virtual mode (the test harness) it stands
// still until advance() moves it, and everything timed in the platform (task
// deadlines, timers, the multimedia timer, device completions) registers a
// DeadlineSource so that advance() can step through the due times in order.
#pragma once

#include <win16/types.h>

#include <cstdint>
#include <optional>

namespace win16::kernel {

uint64_t now_us();
DWORD now_ms();

// Switches the session to virtual time, keeping the current reading (so
// time never runs backwards). Call before anything timed is set up.
void use_virtual_clock();
bool is_virtual();

struct DeadlineSource {
    virtual ~DeadlineSource() = default;
    // The next session time this source is due, if any.
    virtual std::optional<uint64_t> next_deadline_us() = 0;
    // Called with the clock at now_us (>= the deadline it reported), without
    // the system lock. May add or remove sources.
    virtual void fire(uint64_t now_us) = 0;
};
void add_deadline_source(DeadlineSource* source);
void remove_deadline_source(DeadlineSource* source);

// Virtual clock only; from a non-task thread that does not hold the system
// lock. Steps through every deadline up to now + us in time order: sets the
// clock to it, fires the due sources, waits until the tasks are idle; then
// sets the clock to now + us. Returns false (and does nothing) in real mode.
bool advance(uint64_t us);

} // namespace win16::kernel
