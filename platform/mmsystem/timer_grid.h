// The multimedia timer's schedule: a periodic event is due on a fixed grid
// (its first due time plus whole periods). When a callback runs late, the
// next one stays on the grid: points that have already passed are dropped
// rather than fired in a burst to catch up.
#pragma once

#include <cstdint>

namespace win16::mmsystem {

// The due time that follows the one just served, given the time now (the
// earliest grid point after fired_due that has not passed).
constexpr uint64_t next_grid_point(uint64_t fired_due, uint64_t period, uint64_t now) {
    uint64_t next = fired_due + period;
    if (next < now) {
        next += (now - next + period - 1) / period * period;
    }
    return next;
}

} // namespace win16::mmsystem
