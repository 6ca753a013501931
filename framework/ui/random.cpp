// The framework's random numbers: the classic linear congruential generator
// (state × 214013 + 2531011), so that a given seed gives the same sequence on
// every machine. Every program of the session shares the state, as they share
// the library.
#include "framework/ui/random.h"

#include <win16/kernel.h>

namespace {
DWORD g_state = 1;
}

void zym_random_seed(WORD seed) {
    g_state = seed;
}

WORD zym_random_draw() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<WORD>((g_state >> 16) & 0x7FFF);
}

// Seeds from the time of day in whole seconds on every call (not the
// session clock, which starts at the same value in every run and would give
// album play the same order each time; on the virtual clock the time of day
// is the session's, so that a test picks the carol by the second it plays
// at). Calls within one second give the same subscript; album play draws
// once per song.
int16_t GETRANDOMSUBSCRIPT(int16_t n) {
    if (n <= 0) {
        return 0;
    }
    zym_random_seed(static_cast<WORD>(time_of_day_seconds() & 0xFFFF));
    return static_cast<int16_t>(zym_random_draw() % n);
}
