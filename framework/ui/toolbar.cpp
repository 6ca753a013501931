#include "framework/ui/toolbar.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/messages.h>
#include <win16/user.h>

#include <cstring>

namespace {

struct ToolBitmap {
    WORD imageCount;
    HINSTANCE instance; // 0: resource is a bitmap handle already
    WORD resource;
    HBITMAP bitmap; // loaded and colour-mapped; 0 until first painted
};

// One toolbar's data: a header with the buttons behind it in the same
// global block (which grows as buttons are added), and the bitmap list in a
// block of its own. The window's two extra bytes hold the data block.
struct ToolbarData {
    int16_t capture; // index of the button the mouse holds, -1 for none
    HWND owner;
    WORD bitmapCount;
    HGLOBAL bitmaps;
    WORD buttonCount;
    ToolButton buttons[1];
};

constexpr size_t kHeaderSize = offsetof(ToolbarData, buttons);
constexpr int kDataWord = 0;

// What every toolbar of the session shares: the contexts it draws pictures
// and masks in, the mask bitmap, the dither brush, and the button colours it
// last drew with.
struct Shared {
    int contextUsers;
    HDC pictureDc;
    HDC maskDc;
    HBITMAP mask;
    HBITMAP scratch; // a second mask, for combining one with itself
    HGDIOBJ maskDcDefault;
    HGDIOBJ pictureDcDefault;
    int brushUsers;
    HBRUSH dither;
    COLORREF face, shadow, highlight, frame;
    HBITMAP selected; // the bitmap now in pictureDc
};
Shared g_shared;

// Raster operations for drawing through a mask whose 1 bits (background)
// keep one thing and whose 0 bits (ink) take another.
constexpr DWORD kInkFromPattern = 0x00B8074AUL;        // S ? D : P
constexpr DWORD kBackgroundFromPattern = 0x00E20746UL; // S ? P : D

ToolbarData* lock_data(HWND hwnd) {
    HGLOBAL block{GetWindowWord(hwnd, kDataWord)};
    return block ? static_cast<ToolbarData*>(GlobalLock(block)) : nullptr;
}

void unlock_data(HWND hwnd) {
    HGLOBAL block{GetWindowWord(hwnd, kDataWord)};
    if (block) {
        GlobalUnlock(block);
    }
}

// The data of a toolbar for the length of one message.
class DataLock {
public:
    explicit DataLock(HWND hwnd) : m_hwnd(hwnd), m_data(lock_data(hwnd)) {}
    ~DataLock() {
        if (m_data) {
            unlock_data(m_hwnd);
        }
    }
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;
    ToolbarData* operator->() const { return m_data; }
    ToolbarData* get() const { return m_data; }
    // After the block grew it may lie elsewhere.
    void refresh() {
        unlock_data(m_hwnd);
        m_data = lock_data(m_hwnd);
    }

private:
    HWND m_hwnd;
    ToolbarData* m_data;
};

HBRUSH make_dither(COLORREF face, COLORREF highlight) {
    HBITMAP pattern = CreateBitmap(8, 8, 1, 24, nullptr);
    HDC dc = CreateCompatibleDC(HDC{});
    HGDIOBJ old = SelectObject(dc, pattern);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SetPixel(dc, x, y, ((x + y) & 1) ? highlight : face);
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    HBRUSH brush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return brush;
}

void read_colours(COLORREF* face, COLORREF* shadow, COLORREF* highlight, COLORREF* frame) {
    *face = GetSysColor(COLOR_BTNFACE);
    *shadow = GetSysColor(COLOR_BTNSHADOW);
    *highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    *frame = GetSysColor(COLOR_WINDOWFRAME);
}

bool take_shared() {
    if (g_shared.brushUsers++ == 0) {
        read_colours(&g_shared.face, &g_shared.shadow, &g_shared.highlight, &g_shared.frame);
        g_shared.dither = make_dither(g_shared.face, g_shared.highlight);
        if (!g_shared.dither) {
            --g_shared.brushUsers;
            return false;
        }
    }
    if (g_shared.contextUsers++ == 0) {
        g_shared.pictureDc = CreateCompatibleDC(HDC{});
        g_shared.maskDc = CreateCompatibleDC(HDC{});
        g_shared.mask = CreateBitmap(TB_BUTTON_WIDTH, TB_BUTTON_HEIGHT, 1, 1, nullptr);
        g_shared.scratch = CreateBitmap(TB_BUTTON_WIDTH, TB_BUTTON_HEIGHT, 1, 1, nullptr);
        if (!g_shared.pictureDc || !g_shared.maskDc || !g_shared.mask || !g_shared.scratch) {
            return false;
        }
        g_shared.maskDcDefault = SelectObject(g_shared.maskDc, g_shared.mask);
        g_shared.pictureDcDefault = HGDIOBJ{};
        g_shared.selected = HBITMAP{};
    }
    return true;
}

void drop_shared() {
    if (g_shared.contextUsers > 0 && --g_shared.contextUsers == 0) {
        if (g_shared.maskDc) {
            SelectObject(g_shared.maskDc, g_shared.maskDcDefault);
            DeleteDC(g_shared.maskDc);
        }
        if (g_shared.pictureDc) {
            if (g_shared.pictureDcDefault) {
                SelectObject(g_shared.pictureDc, g_shared.pictureDcDefault);
            }
            DeleteDC(g_shared.pictureDc);
        }
        DeleteObject(g_shared.mask);
        DeleteObject(g_shared.scratch);
        g_shared.pictureDc = g_shared.maskDc = HDC{};
        g_shared.mask = g_shared.scratch = g_shared.selected = HBITMAP{};
    }
    if (g_shared.brushUsers > 0 && --g_shared.brushUsers == 0) {
        DeleteObject(g_shared.dither);
        g_shared.dither = HBRUSH{};
    }
}

// ---- layout ------------------------------------------------------------

int separator_width(const ToolButton& b) {
    return b.image <= 0 ? 8 : b.image;
}

// Calls visit(index, left) for each shown button, left to right, until it
// returns true; that button's index, or -1.
template <typename Visit> int walk_buttons(const ToolbarData* data, Visit visit) {
    int x = TB_FIRST_X;
    for (int i = 0; i < data->buttonCount; ++i) {
        const ToolButton& b = data->buttons[i];
        if (b.state & TBB_HIDDEN) {
            continue;
        }
        if (b.style & TBS_SEPARATOR) {
            x += separator_width(b);
            continue;
        }
        if (visit(i, x)) {
            return i;
        }
        x += TB_BUTTON_STEP;
    }
    return -1;
}

RECT button_rect(const ToolbarData* data, int index) {
    int left = -1;
    walk_buttons(data, [&](int i, int x) {
        left = x;
        return i == index;
    });
    if (left < 0 || data->buttons[index].state & TBB_HIDDEN) {
        return RECT{};
    }
    return RECT{static_cast<int16_t>(left), 2, static_cast<int16_t>(left + TB_BUTTON_WIDTH),
                static_cast<int16_t>(2 + TB_BUTTON_HEIGHT)};
}

// The button under a point, -1 for none (separators, margins). Neighbours
// share a column; the left one has it.
int hit_test(const ToolbarData* data, int px, int py) {
    if (px < TB_FIRST_X || py < 2 || py >= 2 + TB_BUTTON_HEIGHT) {
        return -1;
    }
    return walk_buttons(data, [&](int, int x) { return px >= x && px < x + TB_BUTTON_WIDTH; });
}

void invalidate_button(HWND hwnd, const ToolbarData* data, int index) {
    const RECT r = button_rect(data, index);
    if (r.right > r.left) {
        InvalidateRect(hwnd, &r, TRUE);
    }
}

int command_index(const ToolbarData* data, WORD command) {
    for (int i = 0; i < data->buttonCount; ++i) {
        if (data->buttons[i].command == command) {
            return i;
        }
    }
    return -1;
}

void release_group(HWND hwnd, ToolbarData* data, int index) {
    int first = index;
    while (first > 0 && (data->buttons[first - 1].style & TBS_GROUP)) {
        --first;
    }
    for (int i = first; i < data->buttonCount && (data->buttons[i].style & TBS_GROUP); ++i) {
        if (i != index && (data->buttons[i].state & TBB_DOWN)) {
            data->buttons[i].state &= static_cast<BYTE>(~TBB_DOWN);
            invalidate_button(hwnd, data, i);
            return;
        }
    }
}

// ---- bitmaps -----------------------------------------------------------

// Colours closer than this (the sum of the three differences) look alike.
constexpr int kNearColours = 96;

bool near_colours(COLORREF a, COLORREF b) {
    const auto gap = [](BYTE x, BYTE y) { return x > y ? x - y : y - x; };
    return gap(GetRValue(a), GetRValue(b)) + gap(GetGValue(a), GetGValue(b)) +
               gap(GetBValue(a), GetBValue(b)) <
           kNearColours;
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
    } kMap[] = {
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
        for (const auto& m : kMap) {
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

HBITMAP load_mapped_bitmap(HINSTANCE instance, WORD resource) {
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
            auto* bytes = copy ? static_cast<BYTE*>(GlobalLock(copy)) : nullptr;
            if (bytes) {
                std::memcpy(bytes, source, size);
                auto* info = reinterpret_cast<BITMAPINFO*>(bytes);
                map_colours(info->bmiColors, 16);
                HDC screen = GetDC(HWND{});
                result = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT,
                                        bytes + sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD),
                                        info, DIB_RGB_COLORS);
                ReleaseDC(HWND{}, screen);
                GlobalUnlock(copy);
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

// Selects the bitmap holding picture `image` into the picture context with
// its origin moved so that picture n lies at x = n * 16; false when there
// is none.
bool select_picture(ToolbarData* data, int image) {
    auto* list = data->bitmaps ? static_cast<ToolBitmap*>(GlobalLock(data->bitmaps)) : nullptr;
    if (!list) {
        return false;
    }
    int base = 0;
    bool ok = false;
    for (int i = 0; i < data->bitmapCount; ++i) {
        ToolBitmap& entry = list[i];
        if (image < base || image >= base + entry.imageCount) {
            base += entry.imageCount;
            continue;
        }
        HBITMAP bitmap = entry.instance ? entry.bitmap : HBITMAP{entry.resource};
        if (!bitmap && entry.instance) {
            entry.bitmap = load_mapped_bitmap(entry.instance, entry.resource);
            bitmap = entry.bitmap;
        }
        if (bitmap) {
            if (g_shared.selected != bitmap) {
                HGDIOBJ old = SelectObject(g_shared.pictureDc, bitmap);
                if (!g_shared.pictureDcDefault) {
                    g_shared.pictureDcDefault = old;
                }
                g_shared.selected = bitmap;
            }
            SetWindowOrg(g_shared.pictureDc, base * TB_PICTURE_WIDTH, 0);
            ok = true;
        }
        break;
    }
    GlobalUnlock(data->bitmaps);
    return ok;
}

void drop_loaded_bitmaps(ToolbarData* data) {
    auto* list = data->bitmaps ? static_cast<ToolBitmap*>(GlobalLock(data->bitmaps)) : nullptr;
    if (!list) {
        return;
    }
    for (int i = 0; i < data->bitmapCount; ++i) {
        if (list[i].instance && list[i].bitmap) {
            if (g_shared.selected == list[i].bitmap) {
                SelectObject(g_shared.pictureDc, g_shared.pictureDcDefault);
                g_shared.selected = HBITMAP{};
            }
            DeleteObject(list[i].bitmap);
            list[i].bitmap = HBITMAP{};
        }
    }
    GlobalUnlock(data->bitmaps);
}

LRESULT add_bitmap(ToolbarData* data, WORD count, HINSTANCE instance, WORD resource) {
    int base = 0;
    ToolBitmap* list =
        data->bitmaps ? static_cast<ToolBitmap*>(GlobalLock(data->bitmaps)) : nullptr;
    if (data->bitmapCount > 0 && !list) {
        return -1;
    }
    for (int i = 0; i < data->bitmapCount; ++i) {
        ToolBitmap& entry = list[i];
        if (entry.instance == instance && entry.resource == resource) {
            if (entry.imageCount >= count) {
                GlobalUnlock(data->bitmaps);
                return base;
            }
            if (i + 1 == data->bitmapCount) {
                entry.imageCount = count;
                GlobalUnlock(data->bitmaps);
                return base;
            }
        }
        base += list[i].imageCount;
    }
    if (list) {
        GlobalUnlock(data->bitmaps);
    }
    const DWORD bytes = (data->bitmapCount + 1u) * sizeof(ToolBitmap);
    HGLOBAL grown = data->bitmaps
                        ? GlobalReAlloc(data->bitmaps, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT)
                        : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!grown) {
        return -1;
    }
    data->bitmaps = grown;
    list = static_cast<ToolBitmap*>(GlobalLock(grown));
    if (!list) {
        return -1;
    }
    list[data->bitmapCount] = {count, instance, resource, HBITMAP{}};
    ++data->bitmapCount;
    GlobalUnlock(grown);
    return base;
}

bool insert_buttons(HWND hwnd, DataLock& data, int at, const ToolButton* added, int count) {
    HGLOBAL block{GetWindowWord(hwnd, kDataWord)};
    const DWORD bytes =
        static_cast<DWORD>(kHeaderSize + (data->buttonCount + count) * sizeof(ToolButton));
    unlock_data(hwnd);
    HGLOBAL grown = GlobalReAlloc(block, bytes, GMEM_MOVEABLE);
    data.refresh();
    if (!grown) {
        return false;
    }
    ToolbarData* d = data.get();
    if (at > d->buttonCount) {
        at = d->buttonCount;
    }
    std::memmove(&d->buttons[at + count], &d->buttons[at],
                 (d->buttonCount - at) * sizeof(ToolButton));
    std::memcpy(&d->buttons[at], added, count * sizeof(ToolButton));
    for (int i = at; i < at + count; ++i) {
        if ((d->buttons[i].style & TBS_SEPARATOR) && d->buttons[i].image <= 0) {
            d->buttons[i].image = 8;
        }
    }
    if (d->capture >= at) {
        d->capture = static_cast<int16_t>(d->capture + count);
    }
    d->buttonCount = static_cast<WORD>(d->buttonCount + count);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// ---- painting ----------------------------------------------------------

void line(HDC dc, int x, int y, int w, int h, HBRUSH brush) {
    RECT r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w),
           static_cast<int16_t>(y + h)};
    FillRect(dc, &r, brush);
}

// The mask of a picture in the mask context, placed at (px, py) of an area
// of width x height: 1 where the area is background (outside the picture,
// or a button face or highlight pixel of it), 0 where the picture has ink.
void make_mask(int image, int px, int py, int width, int height) {
    PatBlt(g_shared.maskDc, 0, 0, width, height, WHITENESS);
    SetBkColor(g_shared.pictureDc, g_shared.face);
    BitBlt(g_shared.maskDc, px, py, TB_PICTURE_WIDTH, TB_PICTURE_HEIGHT, g_shared.pictureDc,
           image * TB_PICTURE_WIDTH, 0, SRCCOPY);
    SetBkColor(g_shared.pictureDc, g_shared.highlight);
    BitBlt(g_shared.maskDc, px, py, TB_PICTURE_WIDTH, TB_PICTURE_HEIGHT, g_shared.pictureDc,
           image * TB_PICTURE_WIDTH, 0, SRCPAINT);
}

// Draws through the mask: its 0 bits (ink) in the brush's colour.
void paint_ink(HDC dc, int x, int y, int width, int height, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(dc, brush);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, width, height, g_shared.maskDc, 0, 0, kInkFromPattern);
    SelectObject(dc, old);
    DeleteObject(brush);
}

void draw_button(HDC dc, ToolbarData* data, const ToolButton& b, int x, int y) {
    BYTE s = b.state;
    if (s & TBB_INDETERMINATE) {
        s = ((s & TBB_ENABLED) && !(s & TBB_PRESSED)) ? TBB_INDETERMINATE
                                                      : static_cast<BYTE>(s & ~TBB_INDETERMINATE);
    }
    const bool pressed = s & TBB_PRESSED;
    const bool down = s & TBB_DOWN;
    const bool enabled = s & TBB_ENABLED;
    const bool indeterminate = s & TBB_INDETERMINATE;

    HBRUSH face = CreateSolidBrush(g_shared.face);
    HBRUSH frame = CreateSolidBrush(g_shared.frame);
    HBRUSH shadow = CreateSolidBrush(g_shared.shadow);
    HBRUSH highlight = CreateSolidBrush(g_shared.highlight);
    const int w = TB_BUTTON_WIDTH, h = TB_BUTTON_HEIGHT;
    line(dc, x, y, w, h, face);
    line(dc, x + 1, y, w - 2, 1, frame);
    line(dc, x + 1, y + h - 1, w - 2, 1, frame);
    line(dc, x, y + 1, 1, h - 2, frame);
    line(dc, x + w - 1, y + 1, 1, h - 2, frame);
    if (pressed) {
        line(dc, x + 1, y + 1, w - 2, 1, shadow);
        line(dc, x + 1, y + 1, 1, h - 2, shadow);
    } else {
        line(dc, x + 1, y + 1, w - 3, 1, highlight);
        line(dc, x + 1, y + 1, 1, h - 3, highlight);
        line(dc, x + 1, y + h - 3, w - 2, 2, shadow);
        line(dc, x + w - 3, y + 1, 2, h - 2, shadow);
    }

    const bool sunk = down || pressed;
    const int area_x = x + 2, area_y = y + 2;
    const int area_w = sunk ? 21 : 19, area_h = sunk ? 19 : 17;
    const int px = (area_w - TB_PICTURE_WIDTH) / 2, py = sunk ? 2 : 1;
    if (select_picture(data, b.image)) {
        bool have_mask = false;
        if (enabled && !indeterminate) {
            BitBlt(dc, area_x + px, area_y + py, TB_PICTURE_WIDTH, TB_PICTURE_HEIGHT,
                   g_shared.pictureDc, b.image * TB_PICTURE_WIDTH, 0, SRCCOPY);
        } else {
            make_mask(b.image, px, py, area_w, area_h);
            have_mask = true;
            if (!indeterminate) {
                paint_ink(dc, area_x + 1, area_y + 1, area_w, area_h, g_shared.highlight);
            }
            paint_ink(dc, area_x, area_y, area_w, area_h, g_shared.shadow);
            if (down) {
                HGDIOBJ old = SelectObject(g_shared.pictureDc, g_shared.scratch);
                SetWindowOrg(g_shared.pictureDc, 0, 0);
                BitBlt(g_shared.pictureDc, 0, 0, area_w, area_h, g_shared.maskDc, 0, 0, SRCCOPY);
                BitBlt(g_shared.maskDc, 1, 1, area_w - 1, area_h - 1, g_shared.pictureDc, 0, 0,
                       SRCAND);
                SelectObject(g_shared.pictureDc, old);
            }
        }
        if (down || indeterminate) {
            if (!have_mask) {
                make_mask(b.image, px, py, area_w, area_h);
            }
            HGDIOBJ old = SelectObject(dc, g_shared.dither);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            BitBlt(dc, area_x, area_y, area_w, area_h, g_shared.maskDc, 0, 0,
                   kBackgroundFromPattern);
            SelectObject(dc, old);
        }
    }
    for (HBRUSH brush : {face, frame, shadow, highlight}) {
        DeleteObject(brush);
    }
}

void paint(HWND hwnd, ToolbarData* data) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    COLORREF face, shadow, highlight, frame;
    read_colours(&face, &shadow, &highlight, &frame);
    if (face != g_shared.face || shadow != g_shared.shadow || highlight != g_shared.highlight ||
        frame != g_shared.frame) {
        g_shared.face = face;
        g_shared.shadow = shadow;
        g_shared.highlight = highlight;
        g_shared.frame = frame;
        DeleteObject(g_shared.dither);
        g_shared.dither = make_dither(face, highlight);
        drop_loaded_bitmaps(data);
    }
    RECT client;
    GetClientRect(hwnd, &client);
    const int y = (client.bottom - TB_BUTTON_HEIGHT) / 2;
    // Without picture 0 there is nothing to show but the background.
    if (data->buttonCount == 0 || select_picture(data, 0)) {
        walk_buttons(data, [&](int i, int x) {
            RECT cell{static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<int16_t>(x + TB_BUTTON_WIDTH),
                      static_cast<int16_t>(y + TB_BUTTON_HEIGHT)};
            RECT overlap;
            if (IntersectRect(&overlap, &cell, &ps.rcPaint)) {
                draw_button(dc, data, data->buttons[i], x, y);
            }
            return false;
        });
    }
    EndPaint(hwnd, &ps);
}

// ---- messages ----------------------------------------------------------

void notify(HWND hwnd, const ToolbarData* data, WORD command, WORD code) {
    SendMessage(data->owner, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID)),
                TOOLBAR_NOTIFY_LPARAM(command, code));
}

LRESULT set_bit(HWND hwnd, ToolbarData* data, WORD command, BYTE bit, bool on) {
    const int i = command_index(data, command);
    if (i < 0) {
        return 0;
    }
    ToolButton& b = data->buttons[i];
    const BYTE state = on ? static_cast<BYTE>(b.state | bit) : static_cast<BYTE>(b.state & ~bit);
    if (state == b.state) {
        return 1;
    }
    if (bit == TBB_HIDDEN) {
        b.state = state;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 1;
    }
    invalidate_button(hwnd, data, i);
    b.state = state;
    if (bit == TBB_DOWN && on && (b.style & TBS_GROUP)) {
        release_group(hwnd, data, i);
    }
    return 1;
}

LRESULT query_bit(const ToolbarData* data, WORD command, BYTE bit) {
    const int i = command_index(data, command);
    return i < 0 ? -1 : (data->buttons[i].state & bit);
}

void mouse_down(HWND hwnd, ToolbarData* data, int x, int y) {
    const int i = hit_test(data, x, y);
    if (i < 0) {
        return;
    }
    data->capture = static_cast<int16_t>(i);
    SetCapture(hwnd);
    ToolButton& b = data->buttons[i];
    if (b.state & TBB_ENABLED) {
        b.state |= TBB_PRESSED;
        invalidate_button(hwnd, data, i);
        UpdateWindow(hwnd);
    }
    notify(hwnd, data, b.command, TBN_BUTTONDOWN);
}

void mouse_move(HWND hwnd, ToolbarData* data, int x, int y) {
    if (data->capture < 0) {
        return;
    }
    ToolButton& b = data->buttons[data->capture];
    if (!(b.state & TBB_ENABLED)) {
        return;
    }
    const bool over = hit_test(data, x, y) == data->capture;
    if (over != static_cast<bool>(b.state & TBB_PRESSED)) {
        b.state ^= TBB_PRESSED;
        invalidate_button(hwnd, data, data->capture);
    }
}

void mouse_up(HWND hwnd, DataLock& data, int x, int y) {
    if (data->capture < 0) {
        return;
    }
    const int i = data->capture;
    ReleaseCapture();
    const WORD command = data->buttons[i].command;
    notify(hwnd, data.get(), command, TBN_BUTTONUP);
    ToolButton& b = data->buttons[i];
    if (!(b.state & TBB_ENABLED) || hit_test(data.get(), x, y) != i) {
        if (b.state & TBB_PRESSED) {
            b.state &= static_cast<BYTE>(~TBB_PRESSED);
            invalidate_button(hwnd, data.get(), i);
        }
        data->capture = -1;
        return;
    }
    b.state &= static_cast<BYTE>(~TBB_PRESSED);
    if ((b.style & TBS_CHECK) && (b.style & TBS_GROUP)) {
        if (b.state & TBB_DOWN) {
            data->capture = -1;
            invalidate_button(hwnd, data.get(), i); // it no longer shows pressed
            return;
        }
        b.state |= TBB_DOWN;
        release_group(hwnd, data.get(), i);
    } else if (b.style & TBS_CHECK) {
        b.state ^= TBB_DOWN;
    }
    invalidate_button(hwnd, data.get(), i);
    data->capture = -1;
    SendMessage(data->owner, WM_COMMAND, command, 0);
}

LRESULT create(HWND hwnd, const CREATESTRUCT* cs) {
    if (!take_shared()) {
        drop_shared();
        return -1;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kHeaderSize);
    auto* data = block ? static_cast<ToolbarData*>(GlobalLock(block)) : nullptr;
    if (!data) {
        drop_shared();
        return -1;
    }
    data->capture = -1;
    data->owner = cs->hwndParent;
    GlobalUnlock(block);
    SetWindowWord(hwnd, kDataWord, static_cast<WORD>(block));
    return 0;
}

void destroy(HWND hwnd) {
    HGLOBAL block{GetWindowWord(hwnd, kDataWord)};
    if (!block) {
        return;
    }
    auto* data = static_cast<ToolbarData*>(GlobalLock(block));
    drop_loaded_bitmaps(data);
    if (data->bitmaps) {
        GlobalFree(data->bitmaps);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    SetWindowWord(hwnd, kDataWord, 0);
    drop_shared();
}

void fit_to_parent(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent) {
        return;
    }
    RECT client;
    GetClientRect(parent, &client);
    const int width = client.right - client.left + 2 * GetSystemMetrics(SM_CXBORDER);
    RECT now;
    GetWindowRect(hwnd, &now);
    if (now.right - now.left != width || now.bottom - now.top != TB_HEIGHT) {
        SetWindowPos(hwnd, HWND{}, 0, 0, width, TB_HEIGHT, SWP_NOZORDER);
    }
}

} // namespace

extern "C" LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        return create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    }
    if (message == WM_DESTROY) {
        destroy(hwnd);
        return 0;
    }
    DataLock data(hwnd);
    if (!data.get()) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    const auto [x, y] = win16::crack_point(lParam);
    const bool on = win16::crack_flag(lParam);
    switch (message) {
    case WM_SIZE:
        fit_to_parent(hwnd);
        return 0;
    case WM_PAINT:
        paint(hwnd, data.get());
        return 0;
    case WM_LBUTTONDOWN:
        mouse_down(hwnd, data.get(), x, y);
        return 0;
    case WM_MOUSEMOVE:
        mouse_move(hwnd, data.get(), x, y);
        return 0;
    case WM_LBUTTONUP:
        mouse_up(hwnd, data, x, y);
        return 0;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMMAND:
        SendMessage(data->owner, message, wParam, lParam);
        return 0;
    case TBM_ENABLEBUTTON:
        return set_bit(hwnd, data.get(), wParam, TBB_ENABLED, on);
    case TBM_CHECKBUTTON:
        return set_bit(hwnd, data.get(), wParam, TBB_DOWN, on);
    case TBM_HIDEBUTTON:
        return set_bit(hwnd, data.get(), wParam, TBB_HIDDEN, on);
    case TBM_INDETERMINATE:
        return set_bit(hwnd, data.get(), wParam, TBB_INDETERMINATE, on);
    case TBM_ISBUTTONENABLED:
        return query_bit(data.get(), wParam, TBB_ENABLED);
    case TBM_ISBUTTONDOWN:
        return query_bit(data.get(), wParam, TBB_DOWN);
    case TBM_ISBUTTONPRESSED:
        return query_bit(data.get(), wParam, TBB_PRESSED);
    case TBM_ISBUTTONHIDDEN:
        return query_bit(data.get(), wParam, TBB_HIDDEN);
    case TBM_ISINDETERMINATE:
        return query_bit(data.get(), wParam, TBB_INDETERMINATE);
    case TBM_SETSTATE: {
        const int i = command_index(data.get(), wParam);
        if (i < 0) {
            return 0;
        }
        ToolButton& b = data->buttons[i];
        const auto state = static_cast<BYTE>(lParam & 0xFF);
        const bool moves = (state ^ b.state) & TBB_HIDDEN;
        b.state = state;
        if (moves) {
            InvalidateRect(hwnd, nullptr, TRUE);
        } else {
            invalidate_button(hwnd, data.get(), i);
        }
        return 1;
    }
    case TBM_GETSTATE: {
        const int i = command_index(data.get(), wParam);
        return i < 0 ? -1 : data->buttons[i].state;
    }
    case TBM_ADDBITMAP:
        return add_bitmap(data.get(), wParam, TOOLBAR_BITMAP_INSTANCE(lParam),
                          TOOLBAR_BITMAP_ID(lParam));
    case TBM_ADDBUTTONS:
        return insert_buttons(hwnd, data, data->buttonCount,
                              reinterpret_cast<const ToolButton*>(lParam), wParam)
                   ? 1
                   : 0;
    case TBM_INSERTBUTTON:
        return insert_buttons(hwnd, data, wParam, reinterpret_cast<const ToolButton*>(lParam), 1)
                   ? 1
                   : 0;
    case TBM_DELETEBUTTON: {
        if (wParam >= data->buttonCount) {
            return 0;
        }
        std::memmove(&data->buttons[wParam], &data->buttons[wParam + 1],
                     (data->buttonCount - wParam - 1) * sizeof(ToolButton));
        --data->buttonCount;
        if (data->capture == wParam) {
            data->capture = -1;
        } else if (data->capture > wParam) {
            --data->capture;
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 1;
    }
    case TBM_GETBUTTON:
        if (wParam >= data->buttonCount) {
            return 0;
        }
        std::memcpy(reinterpret_cast<ToolButton*>(lParam), &data->buttons[wParam],
                    sizeof(ToolButton));
        return 1;
    case TBM_BUTTONCOUNT:
        return data->buttonCount;
    case TBM_COMMANDTOINDEX:
        return command_index(data.get(), wParam);
    default:
        break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool zym_register_toolbar_class(HINSTANCE instance) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = TOOLBARWNDPROC;
    wc.cbWndExtra = 2;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.hbrBackground = HBRUSH{static_cast<uint16_t>(COLOR_BTNFACE + 1)};
    wc.lpszClassName = ZYM_TOOLBAR_CLASS;
    return RegisterClass(&wc) != 0;
}
