// One saved copy of the desktop's 21 system colours for the whole session,
// and the call that sets all of them at once. A program that gives the
// desktop colours of its own saves the user's first and gives them back
// itself; nothing here restores them on its own.
#include "framework/ui/syscolors.h"

#include "framework/engine/core_internal.h"

#include <win16/user.h>

namespace {
COLORREF g_saved_colors[SYS_COLOR_COUNT];
} // namespace

extern "C" COLORREF SAVESYSCOLORS() {
    COLORREF last = 0;
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) {
        last = GetSysColor(i);
        g_saved_colors[i] = last;
    }
    return last;
}

// One SetSysColors call for all 21, so the desktop repaints and programs
// hear of the change once.
extern "C" void RESETSYSCOLORS(const COLORREF* colors) {
    const COLORREF* table = colors ? colors : g_saved_colors;
    int elements[SYS_COLOR_COUNT];
    for (int i = 0; i < SYS_COLOR_COUNT; ++i) {
        elements[i] = g_core.sysColorIndices[i];
    }
    SetSysColors(SYS_COLOR_COUNT, elements, table);
}
