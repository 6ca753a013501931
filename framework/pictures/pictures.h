// Pictures and the About box: exports of the framework library. The
// random-number and system colour services its users take with them are the
// user interface's (random.h, syscolors.h).
#pragma once

#include "framework/engine/pictures_calls.h"
#include "framework/ui/random.h"
#include "framework/ui/syscolors.h"
#include "shared/records.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>

// Resource types of the family's custom resources.
constexpr UINT RT_ZYM_MFF = 1000;
constexpr UINT RT_ZYM_PICTURE = 1001;

// PAINTDIB modes.
constexpr WORD PAINTDIB_BACKGROUND = 1; // entry 9 becomes the dialog face colour
constexpr WORD PAINTDIB_CENTRED = 2;
constexpr WORD PAINTDIB_STRETCHED = 3;
constexpr WORD PAINTDIB_ANIMATE = 4;

// The About picture's special colour-table entries and the region that the
// animation repaints (picture coordinates, right and bottom excluded).
constexpr int ABOUT_BACKGROUND_ENTRY = 9;
constexpr int ABOUT_ANIMATED_ENTRIES[] = {10, 12, 13};
constexpr RECT ABOUT_ANIMATED_RECT = {85, 95, 172, 125};

constexpr UINT ABOUT_ANIMATION_TIMER = 5;
constexpr UINT ABOUT_ANIMATION_MS = 100;

extern "C" {

DWORD LOADGENERICRESOURCE(HINSTANCE instance, UINT id, UINT type, DWORD size, void** copy);
WORD GETBITMAPFROMDISK(LPCSTR path, HGLOBAL* picture, HPALETTE* palette);
WORD PAINTDIB(HWND hwnd, HGLOBAL picture, HPALETTE palette, WORD mode, int width,
              int height_or_top);
WORD PROCDISPBMPMSGS(HWND dialog, UINT message, WORD* timer_id);

} // extern "C"
