#include "user/dialog/message_box_icons.h"

namespace win16::user::dialog {
namespace {

void glyph(HDC dc, int x, int y, char ch, COLORREF color, int top_offset) {
    HFONT font = CreateFont(-26, 0, 0, 0, FW_HEAVY, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN,
                            "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    const char text[2] = {ch, '\0'};
    RECT r{static_cast<int16_t>(x), static_cast<int16_t>(y + top_offset),
           static_cast<int16_t>(x + 32), static_cast<int16_t>(y + 32)};
    DrawText(dc, text, 1, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

void disc(HDC dc, int x, int y, COLORREF fill) {
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, x + 1, y + 1, x + 31, y + 31);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
}

void thick_line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 3, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, x0, y0);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

void draw_message_icon(HDC dc, int x, int y, IconKind kind) {
    switch (kind) {
    case IconKind::stop:
        // A red disc with a white cross.
        disc(dc, x, y, RGB(255, 0, 0));
        thick_line(dc, x + 10, y + 10, x + 22, y + 22, RGB(255, 255, 255));
        thick_line(dc, x + 22, y + 10, x + 10, y + 22, RGB(255, 255, 255));
        break;
    case IconKind::information:
        disc(dc, x, y, RGB(255, 255, 255));
        glyph(dc, x, y, 'i', RGB(0, 0, 255), 0);
        break;
    case IconKind::question:
        disc(dc, x, y, RGB(255, 255, 255));
        glyph(dc, x, y, '?', RGB(0, 0, 128), 0);
        break;
    case IconKind::exclamation: {
        // A yellow warning triangle.
        const POINT corners[3] = {{static_cast<int16_t>(x + 16), static_cast<int16_t>(y + 1)},
                                  {static_cast<int16_t>(x + 31), static_cast<int16_t>(y + 29)},
                                  {static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 29)}};
        HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
        HGDIOBJ old_brush = SelectObject(dc, brush);
        HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        Polygon(dc, corners, 3);
        SelectObject(dc, old_pen);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
        glyph(dc, x, y, '!', RGB(0, 0, 0), 3);
        break;
    }
    case IconKind::none:
        break;
    }
}

} // namespace win16::user::dialog
