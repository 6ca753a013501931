#include "framework/ui/toolbar_colours.h"

#include "shared/global_locked.h"

#include <win16/kernel.h>
#include <win16/user.h>

#include <cstring>

namespace {

// Colours closer than this (the sum of the three differences) look alike.
constexpr int NEAR_COLOURS = 96;

bool near_colours(COLORREF a, COLORREF b) {
    const auto gap = [](BYTE x, BYTE y) { return x > y ? x - y : y - x; };
    return gap(GetRValue(a), GetRValue(b)) + gap(GetGValue(a), GetGValue(b)) +
               gap(GetBValue(a), GetBValue(b)) <
           NEAR_COLOURS;
}

// The colour halfway from c to white on a dark face, to black on a light one.
COLORREF apart_from(COLORREF c, COLORREF face) {
    const int light = GetRValue(face) * 30 + GetGValue(face) * 59 + GetBValue(face) * 11;
    const auto halfway = [&](BYTE x) {
        return static_cast<BYTE>(light < 12800 ? (x + 255) / 2 : x / 2);
    };
    const COLORREF moved = RGB(halfway(GetRValue(c)), halfway(GetGValue(c)), halfway(GetBValue(c)));
    if (!near_colours(moved, face)) {
        return moved;
    }
    return light < 12800 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// Replaces the button colours of a 16-colour picture by the system's. The
// face (silver) and the window background (magenta) become exactly the
// system's; every other colour of the picture is kept apart from the face,
// and the ink (black) stays black where the button text would vanish into
// the highlight the paper of a picture takes.
void map_colours(RGBQUAD* table, int count) {
    const struct {
        BYTE r, g, b;
        int element;
    } COLOUR_MAP[] = {
        {0, 0, 0, COLOR_BTNTEXT},       {128, 128, 128, COLOR_BTNSHADOW},
        {192, 192, 192, COLOR_BTNFACE}, {255, 255, 255, COLOR_BTNHIGHLIGHT},
        {0, 0, 255, COLOR_HIGHLIGHT},   {255, 0, 255, COLOR_WINDOW},
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const bool inkVanishes =
        near_colours(GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int i = 0; i < count; ++i) {
        RGBQUAD& c = table[i];
        COLORREF now = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
        bool background = false;
        for (const auto& m : COLOUR_MAP) {
            if (c.rgbRed == m.r && c.rgbGreen == m.g && c.rgbBlue == m.b) {
                background = m.element == COLOR_BTNFACE || m.element == COLOR_WINDOW;
                if (m.element != COLOR_BTNTEXT || !inkVanishes) {
                    now = GetSysColor(m.element);
                }
                break;
            }
        }
        if (!background && near_colours(now, face)) {
            now = apart_from(now, face);
        }
        c = {GetBValue(now), GetGValue(now), GetRValue(now), 0};
    }
}

} // namespace

HBITMAP toolbar_load_mapped_bitmap(HINSTANCE instance, WORD resource) {
    HRSRC found = FindResource(instance, MAKEINTRESOURCE(resource), RT_BITMAP);
    if (!found) {
        return HBITMAP{};
    }
    const DWORD size = SizeofResource(instance, found);
    HGLOBAL loaded = LoadResource(instance, found);
    const void* source = loaded ? LockResource(loaded) : nullptr;
    HBITMAP result{};
    if (source && size >= sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD)) {
        BITMAPINFOHEADER header;
        std::memcpy(&header, source, sizeof header);
        // Only the 16-colour pictures the toolbar is drawn with.
        if (header.biSize == sizeof(BITMAPINFOHEADER) && header.biBitCount == 4 &&
            header.biWidth > 0 && header.biHeight > 0) {
            HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
            if (GlobalLocked<BYTE> bytes{copy}) {
                std::memcpy(bytes.get(), source, size);
                auto* info = reinterpret_cast<BITMAPINFO*>(bytes.get());
                map_colours(info->bmiColors, 16);
                HDC screen = GetDC(HWND{});
                result =
                    CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                   bytes.get() + sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD),
                                   info, DIB_RGB_COLORS);
                ReleaseDC(HWND{}, screen);
            }
            if (copy) {
                GlobalFree(copy);
            }
        }
    }
    if (loaded) {
        GlobalUnlock(loaded);
        FreeResource(loaded);
    }
    return result;
}
