// Lines, rectangles, ellipses, polygons, fills and single pixels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi/canvas.h"

using namespace win16::gdi;

namespace {

// A set of device pixels gathered before drawing, so that a pixel covered
// twice (wide pens, overlapping stamps) is combined with the destination
// only once, as a raster operation demands.
class Mask {
public:
    explicit Mask(DeviceRect box) : m_box(box) {
        if (!box.empty())
            m_bits.assign(static_cast<size_t>(box.width()) * box.height(), 0);
    }
    void set(int x, int y) {
        if (m_box.contains(x, y))
            m_bits[index(x, y)] = 1;
    }
    bool get(int x, int y) const { return m_box.contains(x, y) && m_bits[index(x, y)]; }
    void span(int y, int x0, int x1) {
        if (y < m_box.top || y >= m_box.bottom)
            return;
        x0 = std::max(x0, m_box.left);
        x1 = std::min(x1, m_box.right);
        for (int x = x0; x < x1; ++x)
            m_bits[index(x, y)] = 1;
    }
    void draw(Canvas& canvas, const Ink& ink, uint8_t code) const {
        for (int y = m_box.top; y < m_box.bottom; ++y) {
            int x = m_box.left;
            while (x < m_box.right) {
                if (!m_bits[index(x, y)]) {
                    ++x;
                    continue;
                }
                int start = x;
                while (x < m_box.right && m_bits[index(x, y)])
                    ++x;
                canvas.fill_span(y, start, x, ink, code);
            }
        }
    }
    const DeviceRect& box() const { return m_box; }

private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y - m_box.top) * m_box.width() + (x - m_box.left);
    }
    DeviceRect m_box;
    std::vector<uint8_t> m_bits;
};

// On/off run lengths of the styled one-pixel pens.
const std::vector<int>& dash_pattern(int style) {
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6},
        dashdotdot{9, 3, 3, 3, 3, 3}, solid{};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashdot;
    case PS_DASHDOTDOT:
        return dashdotdot;
    default:
        return solid;
    }
}

// Draws pen lines on one canvas, keeping the dash phase across the
// segments of a polyline.
class PenDrawer {
public:
    PenDrawer(const Dc& dc, Canvas& canvas)
        : m_canvas(canvas), m_code(rop3_of_rop2(dc.state.rop2)), m_ink(realize_pen_color(dc)) {
        const Pen* pen = dc.state.pen.get();
        m_width = pen ? pen->width : 1;
        m_dashes = pen ? &dash_pattern(pen->style) : nullptr;
        if (m_dashes && !m_dashes->empty() && dc.state.bk_mode == OPAQUE)
            m_gap = Ink::solid(dc.device_pixel(dc.state.bk_color));
        else
            m_gap.none = true;
    }

    bool none() const { return m_ink.none; }
    int width() const { return m_width; }

    // From (x0, y0) to (x1, y1), device pixels, the last point left out as
    // Win16 lines do.
    void line(int x0, int y0, int x1, int y1) {
        if (m_ink.none)
            return;
        if (m_width > 1) {
            wide_line(x0, y0, x1, y1);
            return;
        }
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            plot(x, y);
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }

private:
    void plot(int x, int y) {
        bool on = true;
        if (m_dashes && !m_dashes->empty()) {
            int total = 0;
            for (int run : *m_dashes)
                total += run;
            int pos = m_step % total, i = 0;
            while (pos >= (*m_dashes)[static_cast<size_t>(i)]) {
                pos -= (*m_dashes)[static_cast<size_t>(i)];
                ++i;
            }
            on = (i % 2) == 0;
        }
        ++m_step;
        if (on)
            m_canvas.put_pixel(x, y, m_ink, m_code);
        else if (!m_gap.none)
            m_canvas.put_pixel(x, y, m_gap, m_code);
    }

    // Wide pens are round: a disc of the pen's width at every point of the
    // centre line, both ends included.
    void wide_line(int x0, int y0, int x1, int y1) {
        int r = m_width / 2;
        DeviceRect box{std::min(x0, x1) - r - 1, std::min(y0, y1) - r - 1, std::max(x0, x1) + r + 2,
                       std::max(y0, y1) + r + 2};
        Mask mask(intersect(box, m_canvas.clip_box()));
        if (mask.box().empty())
            return;
        auto stamp = [&](int cx, int cy) {
            double rr = m_width / 2.0;
            for (int y = cy - r - 1; y <= cy + r + 1; ++y)
                for (int x = cx - r - 1; x <= cx + r + 1; ++x) {
                    double ddx = x - cx + (m_width % 2 ? 0.0 : 0.5);
                    double ddy = y - cy + (m_width % 2 ? 0.0 : 0.5);
                    if (ddx * ddx + ddy * ddy <= rr * rr)
                        mask.set(x, y);
                }
        };
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy, x = x0, y = y0;
        for (;;) {
            stamp(x, y);
            if (x == x1 && y == y1)
                break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        mask.draw(m_canvas, m_ink, m_code);
    }

    Canvas& m_canvas;
    uint8_t m_code;
    Ink m_ink;
    Ink m_gap;
    int m_width = 1;
    const std::vector<int>* m_dashes = nullptr;
    int m_step = 0;
};

void fill_rect(Canvas& canvas, const DeviceRect& r, const Ink& ink, uint8_t code) {
    for (int y = r.top; y < r.bottom; ++y)
        canvas.fill_span(y, r.left, r.right, ink, code);
}

// A figure drawn in a bounding box: the box in device pixels, whichever
// corners the caller gave, and the brush with the raster code it fills under.
struct BoxFill {
    DeviceRect box;
    uint8_t code;
    Ink brush;
};

BoxFill box_fill(const Dc& dc, int left, int top, int right, int bottom) {
    return {normalized(dc.to_device(left, top, right, bottom)), rop3_of_rop2(dc.state.rop2),
            realize_brush(dc, dc.state.brush.get())};
}

// Pixels whose centre lies inside the ellipse of box (right and bottom
// excluded), shrunk by `inset` pixels on every side.
bool inside_ellipse(const DeviceRect& box, double inset, int x, int y) {
    double a = box.width() / 2.0 - inset, b = box.height() / 2.0 - inset;
    if (a <= 0 || b <= 0)
        return false;
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double nx = (x + 0.5 - cx) / a, ny = (y + 0.5 - cy) / b;
    return nx * nx + ny * ny <= 1.0;
}

void fill_polygon(Canvas& canvas, const std::vector<std::pair<int, int>>& pts, bool winding,
                  const Ink& ink, uint8_t code) {
    if (pts.size() < 3 || ink.none)
        return;
    int top = pts[0].second, bottom = pts[0].second;
    for (const auto& p : pts) {
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
    }
    DeviceRect clip = canvas.clip_box();
    top = std::max(top, clip.top);
    bottom = std::min(bottom, clip.bottom);
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int y = top; y < bottom; ++y) {
        // Pixel centres sit on integer coordinates, as the line drawing
        // that outlines the polygon takes them.
        double cy = y;
        xs.clear();
        for (size_t i = 0; i < pts.size(); ++i) {
            auto [x0, y0] = pts[i];
            auto [x1, y1] = pts[(i + 1) % pts.size()];
            if (y0 == y1)
                continue;
            int dir = y1 > y0 ? 1 : -1;
            if (y0 > y1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
            }
            if (cy < y0 || cy >= y1)
                continue;
            xs.push_back({x0 + (cy - y0) * (x1 - x0) / double(y1 - y0), dir});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int wind = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
            wind += xs[i].dir;
            bool in = winding ? wind != 0 : (i % 2) == 0;
            if (in && i + 1 < xs.size()) {
                // Pixels whose centres lie in [xa, xb).
                int a = static_cast<int>(std::ceil(xs[i].x));
                int b = static_cast<int>(std::ceil(xs[i + 1].x));
                canvas.fill_span(y, a, b, ink, code);
            }
        }
    }
}

} // namespace

DWORD MoveTo(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    DWORD old = MAKELONG(static_cast<WORD>(dc->state.pos_x), static_cast<WORD>(dc->state.pos_y));
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return old;
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous =
            POINT{static_cast<int16_t>(dc->state.pos_x), static_cast<int16_t>(dc->state.pos_y)};
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return TRUE;
}

DWORD GetCurrentPosition(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? MAKELONG(static_cast<WORD>(dc->state.pos_x), static_cast<WORD>(dc->state.pos_y))
              : 0;
}

BOOL LineTo(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    Canvas canvas(*dc);
    PenDrawer pen(*dc, canvas);
    pen.line(dc->to_device_x(dc->state.pos_x), dc->to_device_y(dc->state.pos_y), dc->to_device_x(x),
             dc->to_device_y(y));
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
    auto dc = find_dc(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    Canvas canvas(*dc);
    PenDrawer pen(*dc, canvas);
    for (int i = 0; i + 1 < count; ++i)
        pen.line(dc->to_device_x(points[i].x), dc->to_device_y(points[i].y),
                 dc->to_device_x(points[i + 1].x), dc->to_device_y(points[i + 1].y));
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    auto dc = find_dc(handle);
    if (!dc || !points || count < 2)
        return FALSE;
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < count; ++i)
        pts.emplace_back(dc->to_device_x(points[i].x), dc->to_device_y(points[i].y));
    Canvas canvas(*dc);
    uint8_t code = rop3_of_rop2(dc->state.rop2);
    fill_polygon(canvas, pts, dc->state.poly_fill_mode == WINDING,
                 realize_brush(*dc, dc->state.brush.get()), code);
    PenDrawer pen(*dc, canvas);
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % pts.size()];
        pen.line(a.first, a.second, b.first, b.second);
    }
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    const auto [r, code, brush] = box_fill(*dc, left, top, right, bottom);
    Canvas canvas(*dc);
    PenDrawer pen(*dc, canvas);
    if (pen.none()) {
        // Without a pen the filled area is one pixel narrower and shorter,
        // as in Win16.
        fill_rect(canvas, {r.left, r.top, r.right - 1, r.bottom - 1}, brush, code);
        return TRUE;
    }
    int w = pen.width();
    const Pen* p = dc->state.pen.get();
    DeviceRect outer = r;
    if (w > 1 && p->style != PS_INSIDEFRAME) {
        // A wide pen is centred on the one-pixel frame.
        outer = {r.left - (w - 1) / 2, r.top - (w - 1) / 2, r.right + w / 2, r.bottom + w / 2};
    }
    DeviceRect inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
    fill_rect(canvas, inner, brush, code);
    if (w == 1) {
        pen.line(outer.left, outer.top, outer.right - 1, outer.top);
        pen.line(outer.right - 1, outer.top, outer.right - 1, outer.bottom - 1);
        pen.line(outer.right - 1, outer.bottom - 1, outer.left, outer.bottom - 1);
        pen.line(outer.left, outer.bottom - 1, outer.left, outer.top);
        return TRUE;
    }
    Ink ink = realize_pen_color(*dc);
    Mask band(intersect(outer, canvas.clip_box()));
    for (int y = outer.top; y < outer.bottom; ++y) {
        if (y < inner.top || y >= inner.bottom || inner.empty()) {
            band.span(y, outer.left, outer.right);
        } else {
            band.span(y, outer.left, inner.left);
            band.span(y, inner.right, outer.right);
        }
    }
    band.draw(canvas, ink, code);
    return TRUE;
}

BOOL Ellipse(HDC handle, int left, int top, int right, int bottom) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    const auto [r, code, brush] = box_fill(*dc, left, top, right, bottom);
    Canvas canvas(*dc);
    Ink pen = realize_pen_color(*dc);
    int w = dc->state.pen ? dc->state.pen->width : 1;
    DeviceRect box = pen.none ? DeviceRect{r.left, r.top, r.right - 1, r.bottom - 1} : r;
    DeviceRect area = intersect(box, canvas.clip_box());
    Mask ring(area), inside(area);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            if (!inside_ellipse(box, 0, x, y))
                continue;
            if (!pen.none && !inside_ellipse(box, w, x, y))
                ring.set(x, y);
            else
                inside.set(x, y);
        }
    inside.draw(canvas, brush, code);
    if (!pen.none)
        ring.draw(canvas, pen, code);
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush) {
    auto dc = find_dc(handle);
    auto b = find_brush(static_cast<uint16_t>(brush));
    if (!dc || !rect || !b)
        return 0;
    DeviceRect r = dc->to_device(rect->left, rect->top, rect->right, rect->bottom);
    Canvas canvas(*dc);
    fill_rect(canvas, r, realize_brush(*dc, b.get()), rop3_code(PATCOPY));
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush) {
    auto dc = find_dc(handle);
    auto b = find_brush(static_cast<uint16_t>(brush));
    if (!dc || !rect || !b)
        return 0;
    DeviceRect r = dc->to_device(rect->left, rect->top, rect->right, rect->bottom);
    if (r.empty())
        return 1;
    Canvas canvas(*dc);
    Ink ink = realize_brush(*dc, b.get());
    uint8_t code = rop3_code(PATCOPY);
    fill_rect(canvas, {r.left, r.top, r.right, r.top + 1}, ink, code);
    if (r.height() > 1)
        fill_rect(canvas, {r.left, r.bottom - 1, r.right, r.bottom}, ink, code);
    fill_rect(canvas, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, ink, code);
    if (r.width() > 1)
        fill_rect(canvas, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, ink, code);
    return 1;
}

void InvertRect(HDC handle, const RECT* rect) {
    auto dc = find_dc(handle);
    if (!dc || !rect)
        return;
    DeviceRect r = dc->to_device(rect->left, rect->top, rect->right, rect->bottom);
    Canvas canvas(*dc);
    fill_rect(canvas, r, Ink::solid(0), rop3_code(DSTINVERT));
}

BOOL ExtFloodFill(HDC handle, int x, int y, COLORREF color, UINT type) {
    auto dc = find_dc(handle);
    if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE))
        return FALSE;
    Canvas canvas(*dc);
    int sx = dc->to_device_x(x), sy = dc->to_device_y(y);
    if (!canvas.visible(sx, sy))
        return FALSE;
    uint32_t target = dc->device_pixel(color);
    auto fills = [&](int px, int py) {
        if (!canvas.visible(px, py))
            return false; // the clip bounds the fill like a border
        uint32_t p = canvas.read_pixel(px, py);
        return type == FLOODFILLBORDER ? p != target : p == target;
    };
    if (!fills(sx, sy))
        return FALSE;
    Mask mask(canvas.clip_box());
    // Scanline fill, four-connected, so that a one-pixel diagonal border
    // (a Bresenham line) holds.
    std::vector<std::pair<int, int>> stack{{sx, sy}};
    while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        if (mask.get(px, py) || !fills(px, py))
            continue;
        int a = px, b = px;
        while (fills(a - 1, py) && !mask.get(a - 1, py))
            --a;
        while (fills(b + 1, py) && !mask.get(b + 1, py))
            ++b;
        mask.span(py, a, b + 1);
        for (int ny : {py - 1, py + 1}) {
            bool run = false;
            for (int qx = a; qx <= b; ++qx) {
                bool f = !mask.get(qx, ny) && fills(qx, ny);
                if (f && !run)
                    stack.emplace_back(qx, ny);
                run = f;
            }
        }
    }
    mask.draw(canvas, realize_brush(*dc, dc->state.brush.get()), rop3_code(PATCOPY));
    return TRUE;
}

BOOL FloodFill(HDC handle, int x, int y, COLORREF border) {
    return ExtFloodFill(handle, x, y, border, FLOODFILLBORDER);
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    auto dc = find_dc(handle);
    if (!dc)
        return CLR_INVALID;
    Canvas canvas(*dc);
    int dx = dc->to_device_x(x), dy = dc->to_device_y(y);
    if (!canvas.visible(dx, dy))
        return CLR_INVALID;
    uint32_t p = dc->device_pixel(color);
    canvas.write_pixel(dx, dy, p);
    return colorref_from_pixel(p);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return CLR_INVALID;
    Canvas canvas(*dc);
    int dx = dc->to_device_x(x), dy = dc->to_device_y(y);
    if (!canvas.visible(dx, dy))
        return CLR_INVALID;
    return colorref_from_pixel(canvas.read_pixel(dx, dy));
}
