// The framework's random numbers: the classic linear congruential generator
// (state × 214013 + 2531011), so that a given seed gives the same sequence on
// every machine. Every program of the session shares the state, as they share
// the library.
#include "framework/ui/random.h"

#include <ctime>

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

// Seeds from the wall-clock time in whole seconds on every call (not the
// session clock, which starts at the same value in every run and would give
// album play the same order each time). Calls within one second give the
// same subscript; album play draws once per song.
int16_t GETRANDOMSUBSCRIPT(int16_t n) {
    if (n <= 0) {
        return 0;
    }
    zym_random_seed(static_cast<WORD>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFF));
    return static_cast<int16_t>(zym_random_draw() % n);
}
