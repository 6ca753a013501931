#include "gdi/blit.h"

#include <algorithm>
#include <cstring>

using namespace win16::gdi;

namespace win16::gdi {

SurfaceSource::SurfaceSource(const Surface& surface, bool source_mono, bool dest_mono,
                             uint32_t fore, uint32_t back, uint32_t source_back)
    : m_surface(surface), m_source_mono(source_mono), m_dest_mono(dest_mono), m_fore(fore),
      m_back(back), m_source_back(source_back) {}

void SurfaceSource::snapshot(const DeviceRect& area) {
    m_copied = intersect(area, DeviceRect{0, 0, m_surface.width, m_surface.height});
    if (m_copied.empty())
        return;
    m_copy.resize(static_cast<size_t>(m_copied.width()) * m_copied.height());
    for (int y = m_copied.top; y < m_copied.bottom; ++y)
        std::memcpy(&m_copy[static_cast<size_t>(y - m_copied.top) * m_copied.width()],
                    m_surface.row(y) + m_copied.left, sizeof(uint32_t) * m_copied.width());
}

void SurfaceSource::read(int y, int x0, int x1, uint32_t* out) {
    const uint32_t* row;
    if (!m_copied.empty() && m_copied.contains(x0, y) && x1 <= m_copied.right)
        row = &m_copy[static_cast<size_t>(y - m_copied.top) * m_copied.width()] - m_copied.left;
    else
        row = m_surface.row(y);
    if (m_source_mono == m_dest_mono) {
        for (int x = x0; x < x1; ++x)
            *out++ = row[x] & 0xFFFFFF;
    } else if (m_source_mono) {
        // Monochrome onto colour: black takes the text colour, white the
        // background colour of the destination DC.
        for (int x = x0; x < x1; ++x)
            *out++ = (row[x] & 0xFFFFFF) ? m_back : m_fore;
    } else {
        // Colour onto monochrome: the source DC's background colour becomes
        // white, everything else black.
        for (int x = x0; x < x1; ++x)
            *out++ = (row[x] & 0xFFFFFF) == m_source_back ? white_pixel : black_pixel;
    }
}

namespace {

// One axis of a stretch: destination index i takes source indexes
// first[i] .. last[i] (inclusive, before mirroring).
struct AxisMap {
    std::vector<int> first, last;
    int begin = 0, end = 0; // destination indexes whose source lies inside the image
};

AxisMap map_axis(int dst_len, int src_start, int src_len, bool mirror, int limit, int clip_lo,
                 int clip_hi, int dst_start) {
    AxisMap m;
    m.first.resize(static_cast<size_t>(dst_len));
    m.last.resize(static_cast<size_t>(dst_len));
    m.begin = dst_len;
    m.end = 0;
    for (int i = 0; i < dst_len; ++i) {
        int64_t a = static_cast<int64_t>(i) * src_len / dst_len;
        int64_t b = static_cast<int64_t>(i + 1) * src_len / dst_len - 1;
        if (b < a)
            b = a;
        int lo = static_cast<int>(a), hi = static_cast<int>(b);
        if (mirror) {
            int nlo = src_len - 1 - hi, nhi = src_len - 1 - lo;
            lo = nlo;
            hi = nhi;
        }
        lo += src_start;
        hi += src_start;
        lo = std::max(lo, 0);
        hi = std::min(hi, limit - 1);
        m.first[static_cast<size_t>(i)] = lo;
        m.last[static_cast<size_t>(i)] = hi;
        int d = dst_start + i;
        if (lo <= hi && d >= clip_lo && d < clip_hi) {
            m.begin = std::min(m.begin, i);
            m.end = std::max(m.end, i + 1);
        }
    }
    return m;
}

} // namespace

void stretch(Canvas& canvas, RowSource& source, const StretchRequest& rq) {
    // Coordinates are 16-bit quantities moved by an origin; anything far
    // beyond that is a caller's garbage and would only overflow below.
    constexpr int limit = 1 << 20;
    for (int v : {rq.x, rq.y, rq.width, rq.height, rq.src_x, rq.src_y, rq.src_width, rq.src_height})
        if (v > limit || v < -limit)
            return;
    int dx = rq.x, dy = rq.y, dw = rq.width, dh = rq.height;
    int sx = rq.src_x, sy = rq.src_y, sw = rq.src_width, sh = rq.src_height;
    bool mirror_x = false, mirror_y = false;
    if (dw < 0) {
        dx += dw;
        dw = -dw;
        mirror_x = !mirror_x;
    }
    if (dh < 0) {
        dy += dh;
        dh = -dh;
        mirror_y = !mirror_y;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
        mirror_x = !mirror_x;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
        mirror_y = !mirror_y;
    }
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
        return;
    DeviceRect clip = canvas.clip_box();
    if (intersect(clip, DeviceRect{dx, dy, dx + dw, dy + dh}).empty())
        return;

    AxisMap xm = map_axis(dw, sx, sw, mirror_x, source.width(), clip.left, clip.right, dx);
    AxisMap ym = map_axis(dh, sy, sh, mirror_y, source.height(), clip.top, clip.bottom, dy);
    if (xm.begin >= xm.end || ym.begin >= ym.end)
        return;
    // Columns whose source falls outside the image are skipped; within the
    // visible run they are contiguous because the mapping is monotonic.
    int col0 = xm.begin, col1 = xm.end;
    while (col0 < col1 && xm.first[static_cast<size_t>(col0)] > xm.last[static_cast<size_t>(col0)])
        ++col0;
    while (col1 > col0 &&
           xm.first[static_cast<size_t>(col1 - 1)] > xm.last[static_cast<size_t>(col1 - 1)])
        --col1;
    if (col0 >= col1)
        return;
    int src_lo = xm.first[static_cast<size_t>(col0)], src_hi = xm.last[static_cast<size_t>(col0)];
    for (int i = col0; i < col1; ++i) {
        src_lo = std::min(src_lo, xm.first[static_cast<size_t>(i)]);
        src_hi = std::max(src_hi, xm.last[static_cast<size_t>(i)]);
    }

    bool merge = rq.mode == BLACKONWHITE || rq.mode == WHITEONBLACK;
    bool merge_and = rq.mode == BLACKONWHITE;
    bool merge_x = merge && sw > dw;
    bool merge_y = merge && sh > dh;
    bool identity_x = !mirror_x && sw == dw;

    std::vector<uint32_t> src_row(static_cast<size_t>(src_hi - src_lo + 1));
    std::vector<uint32_t> out_row(static_cast<size_t>(col1 - col0));
    std::vector<uint32_t> acc_row(out_row.size());
    int cached_row = -1;

    auto map_row = [&](int src_y, uint32_t* out) {
        source.read(src_y, src_lo, src_hi + 1, src_row.data());
        const uint32_t* s = src_row.data() - src_lo;
        if (identity_x) {
            std::memcpy(out, s + xm.first[static_cast<size_t>(col0)],
                        sizeof(uint32_t) * static_cast<size_t>(col1 - col0));
            return;
        }
        for (int i = col0; i < col1; ++i) {
            int a = xm.first[static_cast<size_t>(i)];
            uint32_t v = s[a];
            if (merge_x) {
                int b = xm.last[static_cast<size_t>(i)];
                for (int k = a + 1; k <= b; ++k)
                    v = merge_and ? (v & s[k]) : (v | s[k]);
            }
            out[i - col0] = v;
        }
    };

    for (int j = ym.begin; j < ym.end; ++j) {
        int a = ym.first[static_cast<size_t>(j)], b = ym.last[static_cast<size_t>(j)];
        if (a > b)
            continue;
        if (!merge_y || a == b) {
            if (a != cached_row) {
                map_row(a, out_row.data());
                cached_row = a;
            }
        } else {
            map_row(a, out_row.data());
            for (int k = a + 1; k <= b; ++k) {
                map_row(k, acc_row.data());
                for (size_t i = 0; i < out_row.size(); ++i)
                    out_row[i] = merge_and ? (out_row[i] & acc_row[i]) : (out_row[i] | acc_row[i]);
            }
            cached_row = -1;
        }
        canvas.combine_row(dy + j, dx + col0, dx + col1, out_row.data(), rq.pattern, rq.code);
    }
}

} // namespace win16::gdi

namespace {

bool blit(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
          int src_width, int src_height, DWORD rop) {
    auto dc = find_dc(dest);
    if (!dc)
        return false;
    uint8_t code = rop3_code(rop);
    Ink pattern;
    if (rop_uses_pattern(code)) {
        pattern = realize_brush(*dc, dc->state.brush.get());
        if (pattern.none)
            return true; // a null brush leaves the destination as it was
    }
    Canvas canvas(*dc);
    DeviceRect d{dc->to_device_x(x), dc->to_device_y(y), 0, 0};
    if (!rop_uses_source(code)) {
        DeviceRect r{d.left, d.top, d.left + width, d.top + height};
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        for (int row = r.top; row < r.bottom; ++row)
            canvas.combine_row(row, r.left, r.right, nullptr, &pattern, code);
        return true;
    }
    auto sdc = find_dc(src);
    if (!sdc)
        return false;
    Surface surface = sdc->surface();
    if (surface.empty())
        return false;
    SurfaceSource source(surface, sdc->mono(), dc->mono(), dc->device_pixel(dc->state.text_color),
                         dc->device_pixel(dc->state.bk_color),
                         pixel_of(sdc->state.bk_color, sdc->palette_entries()) & 0xFFFFFF);
    int sx = sdc->to_device_x(src_x), sy = sdc->to_device_y(src_y);
    if (surface.pixels == canvas.surface().pixels) {
        DeviceRect area{std::min(sx, sx + src_width), std::min(sy, sy + src_height),
                        std::max(sx, sx + src_width), std::max(sy, sy + src_height)};
        source.snapshot(area);
    }
    StretchRequest rq{d.left,
                      d.top,
                      width,
                      height,
                      sx,
                      sy,
                      src_width,
                      src_height,
                      rop_uses_pattern(code) ? &pattern : nullptr,
                      code,
                      dc->state.stretch_mode};
    stretch(canvas, source, rq);
    return true;
}

} // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
            DWORD rop) {
    return blit(dest, x, y, width, height, src, src_x, src_y, width, height, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int src_x, int src_y,
                int src_width, int src_height, DWORD rop) {
    return blit(dest, x, y, width, height, src, src_x, src_y, src_width, src_height, rop) ? TRUE
                                                                                          : FALSE;
}

BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop) {
    if (rop_uses_source(rop3_code(rop)))
        return FALSE; // PatBlt has no source
    return blit(dest, x, y, width, height, HDC{}, 0, 0, width, height, rop) ? TRUE : FALSE;
}
