// Operations of the framework's pictures and About box that the engine
// calls: the About pictures loaded once for every program, their colours
// made the dialog face, the About box's OK button and the version text. The
// engine declares them and the pictures define them, including this header,
// so that the engine builds on nothing above it.
#pragma once

#include <win16/gdi.h>
#include <win16/types.h>

// The framework's About picture (resource type 1001).
constexpr UINT ZYM_ABOUT_PICTURE_ID = 111;

extern "C" {
WORD GETBITMAPFROMRESOURCE(HINSTANCE instance, UINT id, HGLOBAL* picture, HPALETTE* palette);
void COLORLUDBACKGROUND();
HWND ENABLEABOUT(HWND* button);
LPSTR WTOV(int16_t version, LPSTR buffer);
}
