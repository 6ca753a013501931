// The About box every program of the family shows: templates 122 and 126 of
// the framework library and the dialog procedure PROCABOUT, to which the
// program's own dialog procedure hands every message.
#pragma once

#include "framework/engine/pictures_calls.h"
#include "shared/records.h"

#include <win16/gdi.h>
#include <win16/user.h>

// Template 122 is for screens of up to 96 logical pixels per inch, 126 for
// large-font screens.
constexpr UINT ABOUT_DIALOG = 122;
constexpr UINT ABOUT_DIALOG_LARGE = 126;

constexpr int ABOUT_NAME = 101;
constexpr int ABOUT_VERSION = 102;
constexpr int ABOUT_TITLE = 103;
constexpr int ABOUT_COPYRIGHT = 104;
constexpr int ABOUT_CREDIT = 106;
constexpr UINT ABOUT_CLOSE_TIMER = 1;
constexpr UINT ABOUT_CLOSE_MS = 4000;

#pragma pack(push, 1)
// What a program keeps for its About box between messages.
struct AboutState {
    HWND hwndOk;           // button 1; 0 once ENABLEABOUT released it through this record
    HFONT smallFont;       // 8 point, weight 500
    HFONT largeFont;       // 18 point, weight 900
    HFONT thinFont;        // 8 point, weight 100
    COLORREF captionColor; // active caption colour when the box opened
    COLORREF captionText;  // caption text colour when the box opened
    HBRUSH captionBrush;
    HBRUSH faceBrush;
    int16_t animationTimer; // timer 5, 0 when refused
    int16_t closeTimer;     // timer 1, 0 when refused
    int16_t selfClosing;    // created with creation value 0
    int16_t ticks;          // ticks of timer 1 while self-closing
};
#pragma pack(pop)

extern "C" {
BOOL PROCABOUT(AboutState* state, LPCSTR name, int16_t version, LPCSTR title, int16_t beta,
               AppBlock* app, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
