// System metrics, system colours, the beep and the rectangle helpers.
#include "user/system.h"

#include <algorithm>
#include <array>

#include "gdi/env.h"
#include "user/lifecycle.h"
#include "user/paint.h"
#include "user/screen.h"
#include "user/state.h"
#include "win16/gdi.h"

namespace win16::user {
namespace {

constexpr int kColors = COLOR_ENDCOLORS + 1;

// The classic defaults of the 3-D look.
constexpr std::array<COLORREF, kColors> kDefaultColors = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(255, 255, 255), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(255, 255, 255), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
};

std::array<COLORREF, kColors> g_colors = kDefaultColors;
std::array<HBRUSH, kColors> g_brushes{};

} // namespace

int scaled_to_screen(int pixels) {
    const int dpi = gdi::env::logical_pixels_per_inch();
    return (pixels * dpi + 48) / 96;
}

COLORREF sys_color(int index) {
    if (index < 0 || index >= kColors)
        return 0;
    return g_colors[index];
}

HBRUSH sys_brush(int index) {
    if (index < 0 || index >= kColors)
        return HBRUSH();
    if (!g_brushes[index])
        g_brushes[index] = CreateSolidBrush(g_colors[index]);
    return g_brushes[index];
}

HBRUSH resolve_brush(HBRUSH brush) {
    if (brush.value >= 1 && brush.value <= kColors)
        return sys_brush(brush.value - 1);
    return brush;
}

} // namespace win16::user

using namespace win16::user;
namespace gdi = win16::gdi;
namespace kernel = win16::kernel;

extern "C" {

int GetSystemMetrics(int index) {
    int w = 0, h = 0;
    if (index == SM_CXSCREEN || index == SM_CYSCREEN || index == SM_CXFULLSCREEN ||
        index == SM_CYFULLSCREEN)
        screen_size(w, h);
    // The classic look's sizes at 96 pixels per inch. A large-font screen
    // (120) grows everything drawn around text with the text, as its display
    // driver's metrics did; lines, icons and cursors keep their pixels.
    switch (index) {
    case SM_CXSCREEN:
        return w;
    case SM_CYSCREEN:
        return h;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return scaled_to_screen(17);
    case SM_CYCAPTION:
        return scaled_to_screen(20);
    case SM_CXSIZE:
    case SM_CYSIZE:
        return scaled_to_screen(20) - 2; // the caption's boxes fill it inside its lines
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return scaled_to_screen(4);
    case SM_CYMENU:
        return scaled_to_screen(18);
    case SM_CXFULLSCREEN:
        return w;
    case SM_CYFULLSCREEN:
        return h - scaled_to_screen(20);
    case SM_CXMIN:
    case SM_CXMINTRACK:
        return scaled_to_screen(100);
    case SM_CYMIN:
    case SM_CYMINTRACK:
        return scaled_to_screen(27);
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return scaled_to_screen(64);
    default:
        return 0;
    }
}

COLORREF GetSysColor(int index) {
    return sys_color(index);
}

void SetSysColors(int count, const int* elements, const COLORREF* colors) {
    if (count <= 0 || !elements || !colors)
        return;
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        int e = elements[i];
        if (e < 0 || e > COLOR_ENDCOLORS)
            continue;
        g_colors[e] = colors[i] & 0x00FFFFFF;
        if (g_brushes[e]) {
            DeleteObject(HGDIOBJ(g_brushes[e]));
            g_brushes[e] = HBRUSH();
        }
        changed = true;
    }
    if (!changed)
        return;
    SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    invalidate_everything();
}

void MessageBeep(UINT) {
    screen_beep();
}

void SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (rect)
        *rect = RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                     static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
}

BOOL IsRectEmpty(LPCRECT rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

BOOL PtInRect(LPCRECT rect, POINT p) {
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

void OffsetRect(LPRECT rect, int dx, int dy) {
    if (rect)
        SetRect(rect, rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy);
}

void InflateRect(LPRECT rect, int dx, int dy) {
    if (rect)
        SetRect(rect, rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy);
}

BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

} // extern "C"
