// Lines, rectangles, ellipses, polygons, fills and single pixels.
//
// Every figure visits only what lies inside the clip: coordinates may be
// anything an int holds, and a line to 2^30 or a pen 32767 pixels wide costs
// no more than the pixels it can reach.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/canvas.h"
#include "win16/message_params.h"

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
std::span<const int> dash_pattern(int style) {
    static constexpr std::array dash{18, 6};
    static constexpr std::array dot{3, 3};
    static constexpr std::array dashdot{9, 6, 3, 6};
    static constexpr std::array dashdotdot{9, 3, 3, 3, 3, 3};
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
        return {}; // solid
    }
}

// The points of a line as Bresenham's algorithm steps them, in closed form so
// that any stretch of them can be had without walking up to it: point k
// (0 .. steps) moves k along the major axis and k * minor / major, rounded
// to the nearest with halves going up, along the other.
class LinePoints {
public:
    LinePoints(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
        : m_x0(x0), m_y0(y0), m_a(x1 >= x0 ? x1 - x0 : x0 - x1), m_b(y1 >= y0 ? y1 - y0 : y0 - y1),
          m_sx(x1 >= x0 ? 1 : -1), m_sy(y1 >= y0 ? 1 : -1) {}

    int64_t steps() const { return std::max(m_a, m_b); }
    int64_t x(int64_t k) const { return m_x0 + m_sx * (m_a >= m_b ? k : minor(k, m_a, m_b)); }
    int64_t y(int64_t k) const { return m_y0 + m_sy * (m_a >= m_b ? minor(k, m_b, m_a) : k); }

    // The points k in [begin, end) whose x lies in [lo, hi) and whose y in
    // [top, bottom): one run, as both coordinates are monotonic in k.
    void within(int64_t lo, int64_t hi, int64_t top, int64_t bottom, int64_t* begin,
                int64_t* end) const {
        narrow([this](int64_t k) { return x(k); }, m_sx, lo, hi, begin, end);
        narrow([this](int64_t k) { return y(k); }, m_sy, top, bottom, begin, end);
    }

private:
    static int64_t minor(int64_t k, int64_t minor_len, int64_t major_len) {
        if (major_len == 0)
            return 0;
        // Lengths and steps reach 2^34: the product needs more than 64 bits.
        return static_cast<int64_t>((__int128{2} * minor_len * k + major_len) / (2 * major_len));
    }
    // Narrows [*begin, *end) to the points whose coordinate c lies in
    // [lo, hi); c moves in direction s as k grows.
    template <typename Coord>
    static void narrow(Coord c, int s, int64_t lo, int64_t hi, int64_t* begin, int64_t* end) {
        // The first k at or after *begin for which past(k) holds, past being
        // monotonic from false to true.
        auto first = [&](auto past) {
            int64_t l = *begin, r = *end;
            while (l < r) {
                int64_t m = l + (r - l) / 2;
                if (past(m))
                    r = m;
                else
                    l = m + 1;
            }
            return l;
        };
        int64_t b = s > 0 ? first([&](int64_t k) { return c(k) >= lo; })
                          : first([&](int64_t k) { return c(k) < hi; });
        int64_t e = s > 0 ? first([&](int64_t k) { return c(k) >= hi; })
                          : first([&](int64_t k) { return c(k) < lo; });
        *begin = b;
        *end = std::max(b, e);
    }

    int64_t m_x0, m_y0, m_a, m_b;
    int m_sx, m_sy;
};

// The columns a round pen covers on each row of its disc: for row offset d
// from the centre (-reach .. reach), the offsets lo(d) .. hi(d), none where
// lo > hi. A pixel is covered when its centre lies within half the pen's
// width of the pen's centre; for an even width the disc centre sits half a
// pixel up and to the left of the point.
class PenDisc {
public:
    explicit PenDisc(int width) : m_width(width), m_reach(width / 2 + 1) {
        m_lo.resize(static_cast<size_t>(2 * m_reach + 1));
        m_hi.resize(m_lo.size());
        double rr = width / 2.0, off = width % 2 ? 0.0 : 0.5;
        for (int d = -m_reach; d <= m_reach; ++d) {
            double dy = d + off;
            double q = rr * rr - dy * dy;
            int lo = 1, hi = 0;
            if (q >= 0) {
                double root = std::sqrt(q);
                lo = std::max(-m_reach, static_cast<int>(std::ceil(-root - off)));
                hi = std::min(m_reach, static_cast<int>(std::floor(root - off)));
                // The square root may be off by a hair: settle each end on
                // the exact test.
                while (lo > -m_reach && covers(lo - 1, d))
                    --lo;
                while (lo <= hi && !covers(lo, d))
                    ++lo;
                while (hi < m_reach && covers(hi + 1, d))
                    ++hi;
                while (hi >= lo && !covers(hi, d))
                    --hi;
            }
            m_lo[static_cast<size_t>(d + m_reach)] = lo;
            m_hi[static_cast<size_t>(d + m_reach)] = hi;
        }
    }
    int reach() const { return m_reach; }
    int lo(int d) const { return m_lo[static_cast<size_t>(d + m_reach)]; }
    int hi(int d) const { return m_hi[static_cast<size_t>(d + m_reach)]; }

private:
    bool covers(int u, int d) const {
        double rr = m_width / 2.0, off = m_width % 2 ? 0.0 : 0.5;
        double ddx = u + off, ddy = d + off;
        return ddx * ddx + ddy * ddy <= rr * rr;
    }
    int m_width, m_reach;
    std::vector<int> m_lo, m_hi;
};

// Draws pen lines on one canvas, keeping the dash phase across the
// segments of a polyline.
class PenDrawer {
public:
    PenDrawer(const Dc& dc, Canvas& canvas)
        : m_canvas(canvas), m_code(rop3_of_rop2(dc.state.rop2)), m_ink(realize_pen_color(dc)) {
        const Pen* pen = dc.state.pen.get();
        m_width = pen ? pen->width : 1;
        if (pen)
            m_dashes = dash_pattern(pen->style);
        if (!m_dashes.empty() && dc.state.bk_mode == OPAQUE)
            m_gap = Ink::solid(dc.device_pixel(dc.state.bk_color));
        else
            m_gap.none = true;
    }

    bool none() const { return m_ink.none; }
    int width() const { return m_width; }

    // From (x0, y0) to (x1, y1), device pixels, the last point left out as
    // Win16 lines do.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        if (m_ink.none)
            return;
        if (m_width > 1) {
            wide_line(x0, y0, x1, y1);
            return;
        }
        LinePoints points(x0, y0, x1, y1);
        DeviceRect clip = m_canvas.clip_box();
        int64_t begin = 0, end = points.steps();
        points.within(clip.left, clip.right, clip.top, clip.bottom, &begin, &end);
        for (int64_t k = begin; k < end; ++k)
            plot(static_cast<int>(points.x(k)), static_cast<int>(points.y(k)), m_step + k);
        m_step += points.steps();
    }

private:
    // Point `step` of the pen's run, counted along the whole polyline, decides
    // where in its dash pattern the pixel falls.
    void plot(int x, int y, int64_t step) {
        bool on = true;
        if (!m_dashes.empty()) {
            int total = 0;
            for (int run : m_dashes)
                total += run;
            int pos = static_cast<int>(step % total), i = 0;
            while (pos >= m_dashes[static_cast<size_t>(i)]) {
                pos -= m_dashes[static_cast<size_t>(i)];
                ++i;
            }
            on = (i % 2) == 0;
        }
        if (on)
            m_canvas.put_pixel(x, y, m_ink, m_code);
        else if (!m_gap.none)
            m_canvas.put_pixel(x, y, m_gap, m_code);
    }

    // Wide pens are round: a disc of the pen's width at every point of the
    // centre line, both ends included. Row by row through the clip, each
    // point within reach adds its disc's columns to a count per pixel, so a
    // pixel covered twice is still drawn once.
    void wide_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        PenDisc disc(m_width);
        int r = disc.reach();
        DeviceRect box =
            normalized({clamp_device(x0), clamp_device(y0), clamp_device(x1), clamp_device(y1)});
        box = {clamp_device(int64_t{box.left} - r), clamp_device(int64_t{box.top} - r),
               clamp_device(int64_t{box.right} + r + 1), clamp_device(int64_t{box.bottom} + r + 1)};
        DeviceRect area = intersect(box, m_canvas.clip_box());
        if (area.empty())
            return;
        LinePoints points(x0, y0, x1, y1);
        std::vector<int> count(static_cast<size_t>(area.width()) + 1);
        for (int y = area.top; y < area.bottom; ++y) {
            std::fill(count.begin(), count.end(), 0);
            int64_t begin = 0, end = points.steps() + 1;
            points.within(int64_t{area.left} - r, int64_t{area.right} + r, int64_t{y} - r,
                          int64_t{y} + r + 1, &begin, &end);
            // The columns of the row that point k's disc covers.
            auto cover = [&](int64_t k, int64_t* a, int64_t* b) {
                int64_t px = points.x(k);
                int d = static_cast<int>(y - points.y(k));
                *a = std::max<int64_t>(px + disc.lo(d), area.left);
                *b = std::min<int64_t>(px + disc.hi(d) + 1, area.right);
            };
            // A pen much wider than the clip covers whole rows from the
            // points near the middle of the run: one such settles the row.
            int64_t a = 0, b = 0;
            if (begin < end) {
                cover(begin + (end - begin) / 2, &a, &b);
                if (a == area.left && b == area.right) {
                    Canvas::charge(1);
                    m_canvas.fill_span(y, area.left, area.right, m_ink, m_code);
                    continue;
                }
            }
            Canvas::charge(static_cast<uint64_t>(end - begin));
            for (int64_t k = begin; k < end; ++k) {
                cover(k, &a, &b);
                if (a < b) {
                    ++count[static_cast<size_t>(a - area.left)];
                    --count[static_cast<size_t>(b - area.left)];
                }
            }
            int covered = 0, start = 0;
            for (int i = 0; i < area.width(); ++i) {
                int was = covered;
                covered += count[static_cast<size_t>(i)];
                if (was == 0 && covered > 0)
                    start = i;
                else if (was > 0 && covered == 0)
                    m_canvas.fill_span(y, area.left + start, area.left + i, m_ink, m_code);
            }
            if (covered > 0)
                m_canvas.fill_span(y, area.left + start, area.right, m_ink, m_code);
        }
    }

    Canvas& m_canvas;
    uint8_t m_code;
    Ink m_ink;
    Ink m_gap;
    int m_width = 1;
    std::span<const int> m_dashes; // empty: solid
    int64_t m_step = 0;
};

void fill_rect(Canvas& canvas, const DeviceRect& rect, const Ink& ink, uint8_t code) {
    DeviceRect r = intersect(rect, canvas.clip_box());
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
                // Pixels whose centres lie in [xa, xb), kept to the clip
                // before they become ints.
                auto column = [&](double x) {
                    return static_cast<int>(
                        std::clamp(std::ceil(x), double(clip.left), double(clip.right)));
                };
                canvas.fill_span(y, column(xs[i].x), column(xs[i + 1].x), ink, code);
            }
        }
    }
}

} // namespace

DWORD MoveTo(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return 0;
    DWORD old = win16::point_dword(dc->state.pos_x, dc->state.pos_y);
    dc->state.pos_x = x;
    dc->state.pos_y = y;
    return old;
}

DWORD GetCurrentPosition(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? win16::point_dword(dc->state.pos_x, dc->state.pos_y) : 0;
}

BOOL LineTo(HDC handle, int x, int y) {
    auto dc = find_dc(handle);
    if (!dc)
        return FALSE;
    Canvas canvas(*dc);
    PenDrawer pen(*dc, canvas);
    pen.line(dc->to_device_x64(dc->state.pos_x), dc->to_device_y64(dc->state.pos_y),
             dc->to_device_x64(x), dc->to_device_y64(y));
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
        pen.line(dc->to_device_x64(points[i].x), dc->to_device_y64(points[i].y),
                 dc->to_device_x64(points[i + 1].x), dc->to_device_y64(points[i + 1].y));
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
    for (int y = band.box().top; y < band.box().bottom; ++y) {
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
