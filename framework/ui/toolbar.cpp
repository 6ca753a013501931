#include "framework/ui/toolbar.h"

#include "framework/engine/message_table.h"
#include "framework/ui/toolbar_bitmaps.h"
#include "shared/global_locked.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/user.h>

#include <cstring>

namespace {

// One toolbar's data: a header with the buttons behind it in the same
// global block (which grows as buttons are added), and the bitmap list in a
// block of its own. The window's two extra bytes hold the data block.
struct ToolbarData {
    int16_t capture; // index of the button the mouse holds, -1 for none
    HWND owner;
    ToolBitmapList bitmaps;
    WORD buttonCount;
    ToolButton buttons[1];
};

constexpr size_t HEADER_SIZE = offsetof(ToolbarData, buttons);
constexpr int DATA_WORD = 0;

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
constexpr DWORD INK_FROM_PATTERN = 0x00B8074AUL;        // S ? D : P
constexpr DWORD BACKGROUND_FROM_PATTERN = 0x00E20746UL; // S ? P : D

HGLOBAL data_block(HWND hwnd) {
    return HGLOBAL{GetWindowWord(hwnd, DATA_WORD)};
}

// The data of a toolbar for the length of one message.
using DataLock = GlobalLocked<ToolbarData>;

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

// Selects the bitmap holding picture `image` into the picture context with
// its origin moved so that picture n lies at x = n * 16; false when there
// is none.
bool select_picture(ToolbarData* data, int image) {
    int base = 0;
    HBITMAP bitmap = toolbar_find_picture(data->bitmaps, image, &base);
    if (!bitmap) {
        return false;
    }
    if (g_shared.selected != bitmap) {
        HGDIOBJ old = SelectObject(g_shared.pictureDc, bitmap);
        if (!g_shared.pictureDcDefault) {
            g_shared.pictureDcDefault = old;
        }
        g_shared.selected = bitmap;
    }
    SetWindowOrg(g_shared.pictureDc, base * TB_PICTURE_WIDTH, 0);
    return true;
}

void unselect_picture(HBITMAP bitmap) {
    if (g_shared.selected == bitmap) {
        SelectObject(g_shared.pictureDc, g_shared.pictureDcDefault);
        g_shared.selected = HBITMAP{};
    }
}

void drop_loaded_bitmaps(ToolbarData* data) {
    toolbar_drop_loaded_bitmaps(data->bitmaps, unselect_picture);
}

bool insert_buttons(HWND hwnd, DataLock& data, int at, const ToolButton* added, int count) {
    HGLOBAL block = data_block(hwnd);
    const DWORD bytes =
        static_cast<DWORD>(HEADER_SIZE + (data->buttonCount + count) * sizeof(ToolButton));
    // The block may move as it grows.
    data.reset();
    HGLOBAL grown = GlobalReAlloc(block, bytes, GMEM_MOVEABLE);
    data.reset(block);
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
    BitBlt(dc, x, y, width, height, g_shared.maskDc, 0, 0, INK_FROM_PATTERN);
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
                   BACKGROUND_FROM_PATTERN);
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
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, HEADER_SIZE);
    {
        DataLock data{block};
        if (!data) {
            if (block) {
                GlobalFree(block);
            }
            drop_shared();
            return -1;
        }
        data->capture = -1;
        data->owner = cs->hwndParent;
    }
    SetWindowWord(hwnd, DATA_WORD, static_cast<WORD>(block));
    return 0;
}

void destroy(HWND hwnd) {
    HGLOBAL block = data_block(hwnd);
    if (!block) {
        return;
    }
    if (DataLock data{block}) {
        drop_loaded_bitmaps(data.get());
        if (data->bitmaps.block) {
            GlobalFree(data->bitmaps.block);
        }
    }
    GlobalFree(block);
    SetWindowWord(hwnd, DATA_WORD, 0);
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

// One message to a toolbar whose data is locked for it.
struct ToolbarMessage {
    HWND hwnd;
    DataLock& data;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

LRESULT on_size(const ToolbarMessage& m) {
    fit_to_parent(m.hwnd);
    return 0;
}

LRESULT on_paint(const ToolbarMessage& m) {
    paint(m.hwnd, m.data.get());
    return 0;
}

LRESULT on_button_down(const ToolbarMessage& m) {
    const auto [x, y] = win16::crack_point(m.lParam);
    mouse_down(m.hwnd, m.data.get(), x, y);
    return 0;
}

LRESULT on_mouse_move(const ToolbarMessage& m) {
    const auto [x, y] = win16::crack_point(m.lParam);
    mouse_move(m.hwnd, m.data.get(), x, y);
    return 0;
}

LRESULT on_button_up(const ToolbarMessage& m) {
    const auto [x, y] = win16::crack_point(m.lParam);
    mouse_up(m.hwnd, m.data, x, y);
    return 0;
}

// What a toolbar's children tell it goes on to its owner.
LRESULT to_owner(const ToolbarMessage& m) {
    SendMessage(m.data->owner, m.message, m.wParam, m.lParam);
    return 0;
}

LRESULT on_set_state(const ToolbarMessage& m) {
    const int i = command_index(m.data.get(), m.wParam);
    if (i < 0) {
        return 0;
    }
    ToolButton& b = m.data->buttons[i];
    const auto state = static_cast<BYTE>(m.lParam & 0xFF);
    const bool moves = (state ^ b.state) & TBB_HIDDEN;
    b.state = state;
    if (moves) {
        InvalidateRect(m.hwnd, nullptr, TRUE);
    } else {
        invalidate_button(m.hwnd, m.data.get(), i);
    }
    return 1;
}

LRESULT on_get_state(const ToolbarMessage& m) {
    const int i = command_index(m.data.get(), m.wParam);
    return i < 0 ? -1 : m.data->buttons[i].state;
}

LRESULT on_add_bitmap(const ToolbarMessage& m) {
    return toolbar_add_bitmap(m.data->bitmaps, m.wParam, TOOLBAR_BITMAP_INSTANCE(m.lParam),
                              TOOLBAR_BITMAP_ID(m.lParam));
}

LRESULT on_add_buttons(const ToolbarMessage& m) {
    return insert_buttons(m.hwnd, m.data, m.data->buttonCount,
                          reinterpret_cast<const ToolButton*>(m.lParam), m.wParam)
               ? 1
               : 0;
}

LRESULT on_insert_button(const ToolbarMessage& m) {
    return insert_buttons(m.hwnd, m.data, m.wParam, reinterpret_cast<const ToolButton*>(m.lParam),
                          1)
               ? 1
               : 0;
}

LRESULT on_delete_button(const ToolbarMessage& m) {
    ToolbarData* data = m.data.get();
    const WPARAM at = m.wParam;
    if (at >= data->buttonCount) {
        return 0;
    }
    std::memmove(&data->buttons[at], &data->buttons[at + 1],
                 (data->buttonCount - at - 1) * sizeof(ToolButton));
    --data->buttonCount;
    if (data->capture == at) {
        data->capture = -1;
    } else if (data->capture > at) {
        --data->capture;
    }
    InvalidateRect(m.hwnd, nullptr, TRUE);
    return 1;
}

LRESULT on_get_button(const ToolbarMessage& m) {
    if (m.wParam >= m.data->buttonCount) {
        return 0;
    }
    std::memcpy(reinterpret_cast<ToolButton*>(m.lParam), &m.data->buttons[m.wParam],
                sizeof(ToolButton));
    return 1;
}

LRESULT on_button_count(const ToolbarMessage& m) {
    return m.data->buttonCount;
}

LRESULT on_command_to_index(const ToolbarMessage& m) {
    return command_index(m.data.get(), m.wParam);
}

using ToolbarMessageRow = HandlerRow<LRESULT (*)(const ToolbarMessage&)>;

constexpr ToolbarMessageRow TOOLBAR_MESSAGES[] = {
    {WM_SIZE, on_size},
    {WM_PAINT, on_paint},
    {WM_LBUTTONDOWN, on_button_down},
    {WM_MOUSEMOVE, on_mouse_move},
    {WM_LBUTTONUP, on_button_up},
    {WM_DRAWITEM, to_owner},
    {WM_MEASUREITEM, to_owner},
    {WM_VKEYTOITEM, to_owner},
    {WM_CHARTOITEM, to_owner},
    {WM_COMMAND, to_owner},
    {TBM_SETSTATE, on_set_state},
    {TBM_GETSTATE, on_get_state},
    {TBM_ADDBITMAP, on_add_bitmap},
    {TBM_ADDBUTTONS, on_add_buttons},
    {TBM_INSERTBUTTON, on_insert_button},
    {TBM_DELETEBUTTON, on_delete_button},
    {TBM_GETBUTTON, on_get_button},
    {TBM_BUTTONCOUNT, on_button_count},
    {TBM_COMMANDTOINDEX, on_command_to_index},
};

// The messages that set (the flag in lParam) or ask one state bit of the
// button whose command is in wParam.
struct ToolbarBitRow {
    UINT message;
    BYTE bit;
    bool sets;
};

constexpr ToolbarBitRow TOOLBAR_BITS[] = {{TBM_ENABLEBUTTON, TBB_ENABLED, true},
                                          {TBM_CHECKBUTTON, TBB_DOWN, true},
                                          {TBM_HIDEBUTTON, TBB_HIDDEN, true},
                                          {TBM_INDETERMINATE, TBB_INDETERMINATE, true},
                                          {TBM_ISBUTTONENABLED, TBB_ENABLED, false},
                                          {TBM_ISBUTTONDOWN, TBB_DOWN, false},
                                          {TBM_ISBUTTONPRESSED, TBB_PRESSED, false},
                                          {TBM_ISBUTTONHIDDEN, TBB_HIDDEN, false},
                                          {TBM_ISINDETERMINATE, TBB_INDETERMINATE, false}};

} // namespace

extern "C" LRESULT TOOLBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        return create(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    }
    if (message == WM_DESTROY) {
        destroy(hwnd);
        return 0;
    }
    DataLock data(data_block(hwnd));
    if (!data.get()) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (const ToolbarMessageRow* row = find_message(TOOLBAR_MESSAGES, message)) {
        return row->handler({hwnd, data, message, wParam, lParam});
    }
    if (const ToolbarBitRow* row = find_message(TOOLBAR_BITS, message)) {
        return row->sets ? set_bit(hwnd, data.get(), wParam, row->bit, win16::crack_flag(lParam))
                         : query_bit(data.get(), wParam, row->bit);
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
