// The desktop's 21 system colours: one saved copy for the session and the
// call that sets all of them at once.
#pragma once

#include <win16/types.h>

extern "C" {
COLORREF SAVESYSCOLORS();
void RESETSYSCOLORS(const COLORREF* colors);
}
