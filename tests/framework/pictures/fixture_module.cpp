// A library module that stands where the framework library stands for these
// tests: the pictures, the About box and the small services with their
// resources, and in place of the player and the lock the few calls the About
// box makes, recorded so a test can see them.
#include "fixture_calls.h"

#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"
#include "framework/engine/player.h"

#include "framework/pictures/pictures_exports.h"
#include "framework/ui/toolbar.h"
#include "framework/ui/ui_exports.h"

#include <win16/kernel.h>
#include <win16/module.h>

CoreLibrary g_core;

namespace {
DllBlock g_block{};
FixtureCalls g_calls{};

const Win16String kStrings[] = {
    {1020, "Entry out of range"},
    {1086, "%s"},
};
} // namespace

WIN16_STRINGTABLE(kStrings);

extern "C" DllBlock* GETDLLBLOCKADDR() {
    return &g_block;
}

extern "C" LRESULT LOCKTHEDLL(DllBlock* block, WORD lock) {
    block->locked = lock;
    ++g_calls.locks;
    return 0;
}

extern "C" void MFFPAUSE(DllBlock* block) {
    block->playing = 0;
    ++g_calls.pauses;
}

extern "C" void MFFPLAY(DllBlock*, HWND notify, WORD fanfare, WORD port) {
    ++g_calls.plays;
    g_calls.lastNotify = notify;
    g_calls.lastFanfare = fanfare;
    g_calls.lastPort = port;
}

extern "C" FixtureCalls* FIXTURECALLS() {
    return &g_calls;
}

namespace {
// What the library's entry and INITDLL set up of the library's data.
int lib_main(HINSTANCE instance, WORD, WORD, LPSTR) {
    g_core = {};
    g_core.instance = instance;
    g_core.logPixelsX = g_core.logPixelsY = 96;
    for (WORD i = 0; i < SYS_COLOR_COUNT; ++i) {
        g_core.sysColorIndices[i] = i;
    }
    return zym_register_toolbar_class(instance) ? 1 : 0;
}
} // namespace

static const Win16Export kExports[] = {
    ZYM_PICTURES_EXPORTS,
    ZYM_UI_EXPORTS,
    WIN16_EXPORT(GETDLLBLOCKADDR, 10),
    WIN16_EXPORT(LOCKTHEDLL, 702),
    WIN16_EXPORT(MFFPAUSE, 1003),
    WIN16_EXPORT(MFFPLAY, 1004),
};
WIN16_MODULE(.kind = WIN16_LIBRARY, .exports = kExports, .lib_main = lib_main);
