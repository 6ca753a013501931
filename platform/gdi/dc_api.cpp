// The Win16 entry points for device contexts, clipping and attributes.
#include <algorithm>
#include <cstring>

#include "gdi/dc.h"
#include "gdi/env.h"
#include "gdi/screen.h"
#include "win16/message_params.h"

using namespace win16::gdi;

namespace {

int complexity(const RectList& clip) {
    if (clip.empty())
        return NULLREGION;
    return clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

template <typename T> int copy_out(const T& value, int size, void* buffer) {
    if (!buffer)
        return static_cast<int>(sizeof(T));
    int n = std::min<int>(size, sizeof(T));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &value, static_cast<size_t>(n));
    return n;
}

HGDIOBJ handle_of(const std::shared_ptr<Object>& object) {
    return object ? HGDIOBJ{object->handle} : HGDIOBJ{};
}

// The integer modes of a DC answer 0 for a bad DC; a setter also answers 0,
// and keeps the mode, for a value it does not know.
int set_mode(HDC handle, int DcState::*field, int mode, bool known) {
    auto dc = find_dc(handle);
    if (!dc || !known)
        return 0;
    int old = dc->state.*field;
    dc->state.*field = mode;
    return old;
}

// The origins of a DC answer their x and y packed as Win16 does, 0 for a bad
// DC; a setter answers the old origin.
DWORD set_origin(HDC handle, int DcState::*x_field, int DcState::*y_field, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    DWORD old = win16::point_dword(dc->state.*x_field, dc->state.*y_field);
    dc->state.*x_field = x;
    dc->state.*y_field = y;
    return old;
}

} // namespace

HDC CreateCompatibleDC(HDC dc) {
    if (dc && !find_dc(dc))
        return HDC{};
    auto mem = make_dc(Dc::Type::Memory);
    return mem ? HDC{mem->handle} : HDC{};
}

BOOL DeleteDC(HDC handle) {
    auto dc = find_dc(handle);
    if (!dc || dc->type != Dc::Type::Memory)
        return FALSE; // window DCs go back through ReleaseDC or EndPaint
    dc->saved.clear();
    dc->state = DcState{}; // releases the selected bitmap for other DCs
    return remove_object(dc->handle) ? TRUE : FALSE;
}

int SaveDC(HDC handle) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int saved) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    int count = static_cast<int>(dc->saved.size());
    int level = saved < 0 ? count + 1 + saved : saved;
    if (level < 1 || level > count)
        return FALSE;
    dc->state = dc->saved[static_cast<size_t>(level - 1)];
    dc->saved.resize(static_cast<size_t>(level - 1));
    return TRUE;
}

int GetDeviceCaps(HDC handle, int index) {
    if (!find_dc(handle))
        return 0;
    Surface screen = screen_surface();
    int dpi = env::logical_pixels_per_inch();
    switch (index) {
    case DRIVERVERSION:
        return 0x0300;
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZSIZE:
        return screen.width * 254 / (dpi * 10);
    case VERTSIZE:
        return screen.height * 254 / (dpi * 10);
    case HORZRES:
        return screen.width;
    case VERTRES:
        return screen.height;
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS:
        return -1; // more than a 16-bit count: a true-colour device
    case NUMFONTS:
        return 0;
    case NUMMARKERS:
        return 0;
    case PDEVICESIZE:
        return 0;
    case CURVECAPS:
        return CC_ELLIPSES;
    case LINECAPS:
        return LC_POLYLINE | LC_WIDE;
    case POLYGONALCAPS:
        return PC_POLYGON | PC_WINDPOLYGON;
    case TEXTCAPS:
        return TC_NONE;
    case CLIPCAPS:
        return CP_RECTANGLE;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT | RC_STRETCHBLT |
               RC_FLOODFILL | RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return dpi;
    case SIZEPALETTE:
    case NUMRESERVED:
        return 0; // no hardware palette
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

DWORD SetWindowOrg(HDC handle, int x, int y) {
    return set_origin(handle, &DcState::window_org_x, &DcState::window_org_y, x, y);
}

DWORD SetViewportOrg(HDC handle, int x, int y) {
    return set_origin(handle, &DcState::viewport_org_x, &DcState::viewport_org_y, x, y);
}

DWORD GetDCOrg(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? win16::point_dword(dc->origin_x, dc->origin_y) : 0;
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom) {
    auto dc = find_dc(handle);
    if (!dc)
        return ERROR;
    DeviceRect r = normalized(dc->to_device(left, top, right, bottom));
    RectList current = dc->state.app_clip ? *dc->state.app_clip : dc->base_clip();
    dc->state.app_clip = intersect(current, r);
    return complexity(dc->clip());
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom) {
    auto dc = find_dc(handle);
    if (!dc)
        return ERROR;
    DeviceRect r = normalized(dc->to_device(left, top, right, bottom));
    RectList current = dc->state.app_clip ? *dc->state.app_clip : dc->base_clip();
    dc->state.app_clip = subtract(current, r);
    return complexity(dc->clip());
}

int SelectClipRgn(HDC handle, HRGN region) {
    auto dc = find_dc(handle);
    if (!dc)
        return ERROR;
    if (!region) {
        dc->state.app_clip.reset();
        return complexity(dc->clip());
    }
    auto rgn = find_region(static_cast<uint16_t>(region));
    if (!rgn)
        return ERROR;
    // A clip region is in device units from the DC's origin; the DC keeps a
    // copy, so later changes to the region do not move the clip.
    DeviceRect r = offset(rgn->rect, dc->origin_x, dc->origin_y);
    dc->state.app_clip = r.empty() ? RectList{} : RectList{r};
    return complexity(dc->clip());
}

int GetClipBox(HDC handle, RECT* rect) {
    auto dc = find_dc(handle);
    if (!dc || !rect)
        return ERROR;
    RectList clip = dc->clip();
    DeviceRect box;
    for (const auto& r : clip)
        box = bounding(box, r);
    if (box.empty()) {
        *rect = RECT{0, 0, 0, 0};
    } else {
        rect->left = static_cast<int16_t>(dc->to_logical_x(box.left));
        rect->top = static_cast<int16_t>(dc->to_logical_y(box.top));
        rect->right = static_cast<int16_t>(dc->to_logical_x(box.right));
        rect->bottom = static_cast<int16_t>(dc->to_logical_y(box.bottom));
    }
    return complexity(clip);
}

BOOL PtVisible(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    int dx = dc->to_device_x(x), dy = dc->to_device_y(y);
    for (const auto& r : dc->clip())
        if (r.contains(dx, dy))
            return TRUE;
    return FALSE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto rgn = std::make_shared<Region>();
    rgn->rect = normalized(DeviceRect{left, top, right, bottom});
    if (rgn->rect.empty())
        rgn->rect = DeviceRect{};
    return HRGN{add_object(rgn)};
}

void SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (auto rgn = find_region(static_cast<uint16_t>(region))) {
        rgn->rect = normalized(DeviceRect{left, top, right, bottom});
        if (rgn->rect.empty())
            rgn->rect = DeviceRect{};
    }
}

int GetRgnBox(HRGN region, RECT* rect) {
    auto rgn = find_region(static_cast<uint16_t>(region));
    if (!rgn || !rect)
        return ERROR;
    *rect = RECT{static_cast<int16_t>(rgn->rect.left), static_cast<int16_t>(rgn->rect.top),
                 static_cast<int16_t>(rgn->rect.right), static_cast<int16_t>(rgn->rect.bottom)};
    return rgn->rect.empty() ? NULLREGION : SIMPLEREGION;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return HPEN{};
    auto pen = std::make_shared<Pen>();
    pen->style = style;
    // Width 0 is the one-pixel pen; a Win16 int cannot ask for more than
    // 32767.
    pen->width = std::clamp(width, 1, 32767);
    // Wide pens draw solid whatever their style, as in Win16.
    if (pen->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
        pen->style = PS_SOLID;
    pen->color = color;
    return HPEN{add_object(pen)};
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return HBRUSH{add_object(make_solid_brush(color))};
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    auto brush = make_hatch_brush(hatch, color);
    return brush ? HBRUSH{add_object(brush)} : HBRUSH{};
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto bmp = find_bitmap(static_cast<uint16_t>(bitmap));
    if (!bmp)
        return HBRUSH{};
    auto brush = make_pattern_brush(*bmp, static_cast<uint16_t>(bitmap));
    return brush ? HBRUSH{add_object(brush)} : HBRUSH{};
}

HGDIOBJ GetStockObject(int object) {
    return handle_of(stock_object(object));
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    auto dc = find_dc(handle);
    auto obj = find_object(static_cast<uint16_t>(object));
    if (!dc || !obj)
        return HGDIOBJ{};
    DcState& s = dc->state;
    switch (obj->kind) {
    case ObjectKind::Pen: {
        HGDIOBJ old = handle_of(s.pen);
        s.pen = std::static_pointer_cast<Pen>(obj);
        return old;
    }
    case ObjectKind::Brush: {
        HGDIOBJ old = handle_of(s.brush);
        s.brush = std::static_pointer_cast<Brush>(obj);
        return old;
    }
    case ObjectKind::Font: {
        HGDIOBJ old = handle_of(s.font);
        s.font = std::static_pointer_cast<Font>(obj);
        return old;
    }
    case ObjectKind::Bitmap: {
        auto bmp = std::static_pointer_cast<Bitmap>(obj);
        // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
        if (dc->type != Dc::Type::Memory)
            return HGDIOBJ{};
        if (!bmp->stock && bmp->select_count > 0 && bmp->owner_dc != dc->handle)
            return HGDIOBJ{};
        HGDIOBJ old = handle_of(s.bitmap.bitmap());
        s.bitmap = BitmapSelection(bmp, dc->handle);
        s.app_clip.reset(); // the clip becomes the new bitmap's area
        return old;
    }
    case ObjectKind::Region:
        return HGDIOBJ{static_cast<uint16_t>(SelectClipRgn(handle, HRGN{obj->handle}))};
    default:
        return HGDIOBJ{}; // palettes go through SelectPalette
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    auto obj = find_object(static_cast<uint16_t>(object));
    if (!obj || obj->kind == ObjectKind::Dc)
        return FALSE;
    return remove_object(obj->handle) ? TRUE : FALSE;
}

int GetObject(HGDIOBJ object, int size, void* buffer) {
    auto obj = find_object(static_cast<uint16_t>(object));
    if (!obj)
        return 0;
    switch (obj->kind) {
    case ObjectKind::Pen: {
        auto& pen = static_cast<Pen&>(*obj);
        LOGPEN lp{static_cast<UINT>(pen.style), POINT{static_cast<int16_t>(pen.width), 0},
                  pen.color};
        return copy_out(lp, size, buffer);
    }
    case ObjectKind::Brush: {
        auto& brush = static_cast<Brush&>(*obj);
        LOGBRUSH lb{
            static_cast<UINT>(brush.style), brush.color,
            static_cast<int16_t>(brush.style == BS_PATTERN ? brush.bitmap_handle : brush.hatch)};
        return copy_out(lb, size, buffer);
    }
    case ObjectKind::Font:
        return copy_out(static_cast<Font&>(*obj).logfont, size, buffer);
    case ObjectKind::Bitmap: {
        auto& bmp = static_cast<Bitmap&>(*obj);
        BITMAP bm{};
        bm.bmWidth = static_cast<int16_t>(bmp.width);
        bm.bmHeight = static_cast<int16_t>(bmp.height);
        bm.bmPlanes = 1;
        bm.bmBitsPixel = bmp.mono ? 1 : 24;
        int row_bits = bmp.width * bm.bmBitsPixel;
        bm.bmWidthBytes = static_cast<int16_t>(((row_bits + 15) / 16) * 2);
        return copy_out(bm, size, buffer);
    }
    case ObjectKind::Palette: {
        WORD count = static_cast<WORD>(static_cast<Palette&>(*obj).entries.size());
        return copy_out(count, size, buffer);
    }
    default:
        return 0;
    }
}

#define DC_ATTRIBUTE(type, setter, getter, field, fail)                                            \
    type setter(HDC handle, type value) {                                                          \
        auto dc = find_dc(handle);                                                                 \
        if (!dc)                                                                                   \
            return fail;                                                                           \
        type old = static_cast<type>(dc->state.field);                                             \
        dc->state.field = value;                                                                   \
        return old;                                                                                \
    }                                                                                              \
    type getter(HDC handle) {                                                                      \
        auto dc = find_dc(handle);                                                                 \
        return dc ? static_cast<type>(dc->state.field) : fail;                                     \
    }

DC_ATTRIBUTE(COLORREF, SetTextColor, GetTextColor, text_color, CLR_INVALID)
DC_ATTRIBUTE(COLORREF, SetBkColor, GetBkColor, bk_color, CLR_INVALID)
DC_ATTRIBUTE(UINT, SetTextAlign, GetTextAlign, text_align, 0)

int SetBkMode(HDC handle, int mode) {
    return set_mode(handle, &DcState::bk_mode, mode, mode == OPAQUE || mode == TRANSPARENT);
}

int SetROP2(HDC handle, int rop2) {
    return set_mode(handle, &DcState::rop2, rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE);
}

DWORD SetBrushOrg(HDC handle, int x, int y) {
    return set_origin(handle, &DcState::brush_org_x, &DcState::brush_org_y, x & 7, y & 7);
}

int SetStretchBltMode(HDC handle, int mode) {
    return set_mode(handle, &DcState::stretch_mode, mode, mode >= BLACKONWHITE && mode <= 4);
}
