#include "kernel/clock.h"

#include "kernel/internal.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace win16::kernel {

namespace {

struct ClockState {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<bool> virtual_mode{false};
    std::atomic<uint64_t> virtual_now{0};
    // Held while sources fire, so that a source is never removed (and
    // destroyed) while it is being fired; recursive because fire() may add
    // or remove sources itself.
    std::recursive_mutex sources_mutex;
    std::vector<DeadlineSource*> sources;
    std::mutex advance_mutex;
};

ClockState& state() {
    return process_wide<ClockState>();
}

uint64_t real_now_us() {
    const auto elapsed = std::chrono::steady_clock::now() - state().start;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::optional<uint64_t> earliest_deadline() {
    ClockState& s = state();
    std::lock_guard lock(s.sources_mutex);
    std::optional<uint64_t> earliest;
    for (DeadlineSource* source : s.sources) {
        const std::optional<uint64_t> d = source->next_deadline_us();
        if (d && (!earliest || *d < *earliest))
            earliest = d;
    }
    return earliest;
}

void fire_due(uint64_t now) {
    ClockState& s = state();
    std::lock_guard lock(s.sources_mutex);
    const std::vector<DeadlineSource*> snapshot = s.sources;
    for (DeadlineSource* source : snapshot) {
        if (std::find(s.sources.begin(), s.sources.end(), source) == s.sources.end())
            continue; // removed by an earlier fire
        const std::optional<uint64_t> d = source->next_deadline_us();
        if (d && *d <= now)
            source->fire(now);
    }
}

} // namespace

std::chrono::steady_clock::time_point session_time_point(uint64_t us) {
    return state().start + std::chrono::microseconds(us);
}

uint64_t now_us() {
    ClockState& s = state();
    return s.virtual_mode.load(std::memory_order_acquire) ? s.virtual_now.load() : real_now_us();
}

DWORD now_ms() {
    return static_cast<DWORD>(now_us() / 1000);
}

void use_virtual_clock() {
    ClockState& s = state();
    if (s.virtual_mode.load())
        return;
    s.virtual_now.store(real_now_us());
    s.virtual_mode.store(true, std::memory_order_release);
}

bool is_virtual() {
    return state().virtual_mode.load(std::memory_order_acquire);
}

void add_deadline_source(DeadlineSource* source) {
    ClockState& s = state();
    std::lock_guard lock(s.sources_mutex);
    if (std::find(s.sources.begin(), s.sources.end(), source) == s.sources.end())
        s.sources.push_back(source);
}

void remove_deadline_source(DeadlineSource* source) {
    ClockState& s = state();
    std::lock_guard lock(s.sources_mutex);
    s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
}

bool advance(uint64_t us) {
    ClockState& s = state();
    if (!is_virtual())
        return false;
    std::lock_guard serial(s.advance_mutex);
    const uint64_t target = s.virtual_now.load() + us;
    wait_until_idle();
    // A source that stays due however often it fires would hold time still
    // for ever; after this many firings at one instant the step goes on.
    constexpr int kMaxFiringsPerInstant = 100000;
    int firings_here = 0;
    uint64_t last_instant = s.virtual_now.load();
    for (;;) {
        const std::optional<uint64_t> due = earliest_deadline();
        if (!due || *due > target)
            break;
        const uint64_t instant = std::max(*due, s.virtual_now.load());
        if (instant == last_instant) {
            if (++firings_here > kMaxFiringsPerInstant) {
                debug_output(DebugCategory::Kernel, "clock: a deadline source stays due at " +
                                                        std::to_string(instant) +
                                                        " us; stepping on");
                break;
            }
        } else {
            firings_here = 0;
            last_instant = instant;
        }
        s.virtual_now.store(instant);
        fire_due(instant);
        wait_until_idle();
    }
    s.virtual_now.store(target);
    wait_until_idle();
    return true;
}

} // namespace win16::kernel
