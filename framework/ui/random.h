// The framework's random numbers, one generator for every program of the
// session: GETRANDOMSUBSCRIPT for programs, the draw for the About
// animation.
#pragma once

#include <win16/types.h>

#include <cstdint>

extern "C" int16_t GETRANDOMSUBSCRIPT(int16_t n);

void zym_random_seed(WORD seed);
WORD zym_random_draw();
