// The time of day programs see: the system's, or the virtual clock's.
#include "win16/kernel.h"

#include "kernel/clock.h"

#include <ctime>

DWORD time_of_day_seconds() {
    if (win16::kernel::is_virtual())
        return static_cast<DWORD>(win16::kernel::now_us() / 1000000);
    return static_cast<DWORD>(static_cast<uint64_t>(std::time(nullptr)));
}
