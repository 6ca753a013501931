#include "framework/ui/ctl3d.h"

namespace {

constexpr int MAX_PROGRAMS = 16;
HINSTANCE g_registered[MAX_PROGRAMS];

int find(HINSTANCE instance) {
    for (int i = 0; i < MAX_PROGRAMS; ++i) {
        if (g_registered[i] == instance) {
            return i;
        }
    }
    return -1;
}

} // namespace

extern "C" BOOL CTL3DREGISTER(HINSTANCE instance) {
    if (!instance) {
        return FALSE;
    }
    if (find(instance) >= 0) {
        return TRUE;
    }
    const int free_slot = find(HINSTANCE{});
    if (free_slot < 0) {
        return FALSE;
    }
    g_registered[free_slot] = instance;
    return TRUE;
}

// Dialogs of a registered program get the 3-D look: the platform's own.
extern "C" BOOL CTL3DAUTOSUBCLASS(HINSTANCE instance) {
    return instance && find(instance) >= 0;
}

// Controls take the new system colours at their next paint, and a change of
// the system colours repaints every window.
extern "C" BOOL CTL3DCOLORCHANGE() {
    return TRUE;
}

extern "C" BOOL CTL3DUNREGISTER(HINSTANCE instance) {
    const int at = instance ? find(instance) : -1;
    if (at < 0) {
        return FALSE;
    }
    g_registered[at] = HINSTANCE{};
    return TRUE;
}
