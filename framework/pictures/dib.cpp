// Pictures as packed device-independent bitmaps in shareable global blocks,
// each with a logical palette made from its colour table.
//
// A picture is checked once when it is loaded (picture_check.h); the painter
// then trusts its header. Blocks are kept unlocked between uses and locked
// only while a call works on them.
#include "framework/engine/core.h"
#include "framework/engine/player.h"
#include "framework/pictures/picture_check.h"
#include "framework/pictures/pictures.h"
#include "shared/global_locked.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr DWORD FILE_HEADER_SIZE = 14;
// The largest block the system's global memory gives.
constexpr DWORD MAX_PICTURE_BYTES = 256u * 1024 * 1024;

struct DibView {
    BITMAPINFO* info;
    BYTE* bytes;
    uint32_t colours;
    const BYTE* rows;
    int width;
    int height;
};

DibView view_of(void* block) {
    auto* bytes = static_cast<BYTE*>(block);
    auto* info = static_cast<BITMAPINFO*>(block);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const uint32_t colours = picture_colour_count(header.biBitCount);
    // Only the low 16 bits of the header size count, as the drawing calls
    // of the system this comes from saw them.
    const DWORD rows_offset = (header.biSize & 0xFFFF) + 4 * colours;
    return {info,
            bytes,
            colours,
            bytes + rows_offset,
            static_cast<int16_t>(header.biWidth & 0xFFFF),
            static_cast<int16_t>(header.biHeight & 0xFFFF)};
}

void debug_refusal(LPCSTR source, PictureFault fault) {
    char line[400];
    wsprintf(line, "\n%s: %s", source, picture_fault_text(fault));
    OutputDebugString(line);
}

// A picture file the user put in place and that is not used says so, once
// (each load is one attempt): which file, and why.
void tell_refusal(LPCSTR path, const char* why) {
    std::fprintf(stderr, "picture file %s not used: %s\n", path, why);
}

void tell_refusal(LPCSTR path, PictureFault fault) {
    tell_refusal(path, picture_fault_text(fault));
}

// Why a file that is there could not be opened; null when there is no file
// (the usual case: no picture of the user's, and nothing to tell).
const char* why_not_opened(LPCSTR path) {
    struct stat st {};
    if (stat(path, &st) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? nullptr : std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "it is a directory";
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file (a FIFO or a device)";
    }
    return "it cannot be opened for reading";
}

// A logical palette of the picture's colour table, n + 2 entries of room and
// a count of n; a picture without a table gets an empty palette.
HPALETTE build_palette(const DibView& dib) {
    const uint32_t n = dib.colours;
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + (n + 2) * sizeof(PALETTEENTRY), 0);
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(n);
    for (uint32_t i = 0; i < n; ++i) {
        const RGBQUAD& c = dib.info->bmiColors[i];
        palette->palPalEntry[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
    }
    return CreatePalette(palette);
}

void free_locked(void* pointer) {
    HGLOBAL block = GlobalHandle(pointer);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

} // namespace

extern "C" DWORD LOADGENERICRESOURCE(HINSTANCE instance, UINT id, UINT type, DWORD size,
                                     void** copy) {
    HRSRC resource = FindResource(instance, MAKEINTRESOURCE(id), MAKEINTRESOURCE(type));
    if (!resource) {
        return 0;
    }
    const DWORD available = SizeofResource(instance, resource);
    if (size == 0) {
        size = available;
    }
    if (size == 0 || size > available) {
        return 0;
    }
    HGLOBAL loaded = LoadResource(instance, resource);
    const void* source = loaded ? LockResource(loaded) : nullptr;
    if (!source) {
        if (loaded) {
            FreeResource(loaded);
        }
        return 0;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
        if (block) {
            GlobalFree(block);
        }
        GlobalUnlock(loaded);
        FreeResource(loaded);
        return 0;
    }
    std::memcpy(target, source, size);
    *copy = target;
    GlobalUnlock(loaded);
    FreeResource(loaded);
    return size;
}

extern "C" WORD GETBITMAPFROMRESOURCE(HINSTANCE instance, UINT id, HGLOBAL* picture,
                                      HPALETTE* palette) {
    void* image = nullptr;
    const DWORD size = LOADGENERICRESOURCE(instance, id, RT_ZYM_PICTURE, 0, &image);
    if (size == 0) {
        return 0;
    }
    const PictureFault fault = check_bmp_image(static_cast<const uint8_t*>(image), size);
    if (fault != PictureFault::None) {
        char source[40];
        wsprintf(source, "picture resource %u", id);
        debug_refusal(source, fault);
        free_locked(image);
        return 0;
    }
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size - FILE_HEADER_SIZE);
    GlobalLocked<BYTE> dib{block};
    if (!dib) {
        if (block) {
            GlobalFree(block);
        }
        free_locked(image);
        return 0;
    }
    std::memcpy(dib.get(), static_cast<const BYTE*>(image) + FILE_HEADER_SIZE,
                size - FILE_HEADER_SIZE);
    free_locked(image);
    *picture = block;
    *palette = build_palette(view_of(dib.get()));
    return 1;
}

extern "C" WORD GETBITMAPFROMDISK(LPCSTR path, HGLOBAL* picture, HPALETTE* palette) {
    // Whatever goes wrong, the caller's handles never name a freed block.
    *picture = HGLOBAL{};
    *palette = HPALETTE{};
    OFSTRUCT info{};
    HFILE file = OpenFile(path, &info, OF_READ | OF_SHARE_DENY_WRITE);
    if (file == HFILE_ERROR) {
        if (const char* why = why_not_opened(path)) {
            tell_refusal(path, why);
        }
        return 0;
    }
    auto refuse = [&](PictureFault fault) {
        tell_refusal(path, fault);
        _lclose(file);
        return WORD{0};
    };
    BYTE file_header[FILE_HEADER_SIZE];
    if (_lread(file, file_header, FILE_HEADER_SIZE) != FILE_HEADER_SIZE) {
        return refuse(PictureFault::NoFileHeader);
    }
    if (file_header[0] != 'B' || file_header[1] != 'M') {
        return refuse(PictureFault::NotBitmap);
    }
    const LONG here = _llseek(file, 0, 1);
    const LONG end = _llseek(file, 0, 2);
    _llseek(file, here, 0);
    // A file of 2 GB or more has no end a 32-bit seek can give.
    if (end == HFILE_ERROR) {
        return refuse(PictureFault::FileTooLarge);
    }
    if (end <= static_cast<LONG>(FILE_HEADER_SIZE)) {
        return refuse(PictureFault::NoInfoHeader);
    }
    if (static_cast<DWORD>(end) - FILE_HEADER_SIZE > MAX_PICTURE_BYTES) {
        return refuse(PictureFault::FileTooLarge);
    }
    const DWORD size = static_cast<DWORD>(end) - FILE_HEADER_SIZE;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size);
    GlobalLocked<BYTE> dib{block};
    if (!dib) {
        if (block) {
            GlobalFree(block);
        }
        tell_refusal(path, "there is not enough memory for it");
        _lclose(file);
        return 0;
    }
    const LONG got = _hread(file, dib.get(), static_cast<LONG>(size));
    _lclose(file);
    PictureFault fault = PictureFault::Truncated;
    if (got == static_cast<LONG>(size)) {
        const DWORD offset_bits = static_cast<DWORD>(file_header[10]) |
                                  (static_cast<DWORD>(file_header[11]) << 8) |
                                  (static_cast<DWORD>(file_header[12]) << 16) |
                                  (static_cast<DWORD>(file_header[13]) << 24);
        fault = check_packed_dib(dib.get(), size, offset_bits);
    }
    if (fault != PictureFault::None) {
        // Nothing of a refused file is kept.
        tell_refusal(path, fault);
        dib.reset();
        GlobalFree(block);
        return 0;
    }
    *picture = block;
    *palette = build_palette(view_of(dib.get()));
    return 1;
}

extern "C" WORD PAINTDIB(HWND hwnd, HGLOBAL picture, HPALETTE palette, WORD mode, int width,
                         int height_or_top) {
    GlobalLocked<BYTE> block{picture};
    if (!block) {
        return 0;
    }
    DibView dib = view_of(block.get());
    if (mode == PAINTDIB_BACKGROUND) {
        if (dib.colours > ABOUT_BACKGROUND_ENTRY) {
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            dib.info->bmiColors[ABOUT_BACKGROUND_ENTRY] = {GetBValue(face), GetGValue(face),
                                                           GetRValue(face), 0};
        }
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HPALETTE old_palette = palette ? SelectPalette(dc, palette, FALSE) : HPALETTE{};
    if (palette) {
        RealizePalette(dc);
    }
    if (mode == PAINTDIB_STRETCHED) {
        StretchDIBits(dc, 0, 0, width, height_or_top, 0, 0, dib.width, dib.height, dib.rows,
                      dib.info, DIB_RGB_COLORS, SRCCOPY);
    } else if (mode == PAINTDIB_CENTRED || mode == PAINTDIB_ANIMATE) {
        RECT client;
        GetClientRect(hwnd, &client);
        const int left = ((client.right - client.left) - dib.width) / 2;
        const int top = height_or_top;
        if (mode == PAINTDIB_ANIMATE && dib.colours > 13) {
            for (int entry : ABOUT_ANIMATED_ENTRIES) {
                const BYTE red = static_cast<BYTE>(zym_random_draw() % 256);
                const BYTE green = static_cast<BYTE>(zym_random_draw() % 256);
                const BYTE blue = static_cast<BYTE>(zym_random_draw() % 256);
                dib.info->bmiColors[entry] = {blue, green, red, 0};
            }
            const RECT region = {static_cast<int16_t>(left + ABOUT_ANIMATED_RECT.left),
                                 static_cast<int16_t>(top + ABOUT_ANIMATED_RECT.top),
                                 static_cast<int16_t>(left + ABOUT_ANIMATED_RECT.right),
                                 static_cast<int16_t>(top + ABOUT_ANIMATED_RECT.bottom)};
            InvalidateRect(hwnd, &region, FALSE);
        }
        SetDIBitsToDevice(dc, left, top, dib.width, dib.height, 0, 0, 0, dib.height, dib.rows,
                          dib.info, DIB_RGB_COLORS);
    }
    if (palette) {
        SelectPalette(dc, old_palette, FALSE);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

extern "C" void COLORLUDBACKGROUND() {
    DllBlock* block = GETDLLBLOCKADDR();
    if (block && block->hAboutDib) {
        PAINTDIB(HWND{}, block->hAboutDib, HPALETTE{}, PAINTDIB_BACKGROUND, 0, 0);
    }
}

extern "C" WORD PROCDISPBMPMSGS(HWND dialog, UINT message, WORD* timer_id) {
    if (message == WM_INITDIALOG) {
        *timer_id =
            static_cast<WORD>(SetTimer(dialog, ABOUT_ANIMATION_TIMER, ABOUT_ANIMATION_MS, nullptr));
        return 1;
    }
    if (message == WM_TIMER) {
        DllBlock* block = GETDLLBLOCKADDR();
        PAINTDIB(dialog, block->hAboutDib, block->hAboutPalette, PAINTDIB_ANIMATE, 0, 2);
    }
    return 0;
}
