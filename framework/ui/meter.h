// "ZymMeter", the framework's progress bar: it shows its position as a
// percentage of its range, the text in exchanged colours over the filled
// part. Like "ZymSpin" (spin.h) it is usable by class name in any dialog of
// any program.
#pragma once

#include "framework/engine/player_imports.h"

#include <win16/types.h>
#include <win16/user.h>

#define ZYM_METER_CLASS "ZymMeter"

// Window words of a meter.
constexpr int METER_RANGE = 0;
constexpr int METER_POS = 2;
constexpr int METER_FONT = 4;
constexpr int METER_EXTRA = 6;

extern "C" {
LRESULT METERWNDFN(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}

// The percentage the meter shows: position x 100 / range, truncated; 0
// for a range of 0.
DWORD meter_percent(WORD position, WORD range);

// What both controls answer alike: the dialog code of a static control
// (no keyboard input), a repaint when enabled or disabled, painting with
// paint, and the default window procedure for the rest.
LRESULT zym_control_default(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                            void (*paint)(HWND));
