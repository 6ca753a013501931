// Fonts and text output: CreateFont, metrics, TextOut, ExtTextOut and
// DrawText.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gdi/canvas.h"
#include "gdi/font.h"
#include "win16/message_params.h"

using namespace win16::gdi;

namespace {

FontInstance* font_of(Dc& dc) {
    Font* font = dc.state.font.get();
    if (!font) {
        dc.state.font = std::static_pointer_cast<Font>(stock_object(SYSTEM_FONT));
        font = dc.state.font.get();
        if (!font)
            return nullptr;
    }
    if (!font->instance)
        font->instance = FontInstance::get(font->logfont);
    return font->instance.get();
}

std::string_view text_of(LPCSTR text, int count) {
    if (!text)
        return {};
    if (count < 0)
        return std::string_view(text);
    return std::string_view(text, static_cast<size_t>(count));
}

// Pen positions of each character from the start of a run, and the run's
// width. Tabs (when expanded) move to the next stop.
struct Layout {
    std::vector<int> x;
    int width = 0;
};

Layout layout(FontInstance& font, std::string_view text, const int16_t* dx, int tab_width) {
    Layout l;
    l.x.reserve(text.size());
    int pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        l.x.push_back(pen);
        auto ch = static_cast<uint8_t>(text[i]);
        if (dx)
            pen += dx[i];
        else if (ch == '\t' && tab_width > 0)
            pen = (pen / tab_width + 1) * tab_width;
        else
            pen += font.advance(ch);
    }
    l.width = pen;
    return l;
}

struct TextRun {
    int x = 0;   // device position of the run's left edge
    int top = 0; // device position of the cell's top
    std::string_view text;
    const Layout* positions = nullptr;
    int tab_width = 0;
    int underline_index = -1; // the '&'-marked character of DrawText
};

// Draws a run: its cells filled with the background colour when `opaque`,
// then the glyphs blended in the text colour; everything inside `clip`
// (device pixels) if given.
void draw_run(Dc& dc, Canvas& canvas, FontInstance& font, const TextRun& run, bool opaque,
              const DeviceRect* clip) {
    const TEXTMETRIC& tm = font.metrics();
    int width = run.positions->width;
    DeviceRect limit = clip ? *clip : canvas.clip_box();
    auto span = [&](int y, int x0, int x1, const Ink& ink) {
        if (y < limit.top || y >= limit.bottom)
            return;
        canvas.fill_span(y, std::max(x0, limit.left), std::min(x1, limit.right), ink,
                         rop3_code(PATCOPY));
    };
    if (opaque) {
        Ink back = Ink::solid(dc.device_pixel(dc.state.bk_color));
        for (int y = run.top; y < run.top + tm.tmHeight; ++y)
            span(y, run.x, run.x + width, back);
    }
    uint32_t fore = dc.device_pixel(dc.state.text_color);
    bool mono = canvas.mono();
    int baseline = run.top + tm.tmAscent;
    for (size_t i = 0; i < run.text.size(); ++i) {
        auto ch = static_cast<uint8_t>(run.text[i]);
        if (ch == '\t' && run.tab_width > 0)
            continue;
        const GlyphImage& g = font.glyph(ch);
        int gx = run.x + run.positions->x[i] + g.left;
        int gy = baseline - g.top;
        for (int y = 0; y < g.height; ++y) {
            int py = gy + y;
            if (py < limit.top || py >= limit.bottom)
                continue;
            for (int x = 0; x < g.width; ++x) {
                int px = gx + x;
                uint8_t a = g.alpha[static_cast<size_t>(y) * g.width + x];
                if (!a || px < limit.left || px >= limit.right || !canvas.visible(px, py))
                    continue;
                if (a == 255 || mono) {
                    if (a >= 128)
                        canvas.write_pixel(px, py, fore);
                    continue;
                }
                uint32_t d = canvas.read_pixel(px, py);
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    uint32_t fc = (fore >> shift) & 0xFF, dc_ = (d >> shift) & 0xFF;
                    out |= ((fc * a + dc_ * (255 - a) + 127) / 255) << shift;
                }
                canvas.write_pixel(px, py, out);
            }
        }
    }
    Ink ink = Ink::solid(fore);
    int thickness = font.line_thickness();
    if (tm.tmUnderlined)
        for (int t = 0; t < thickness; ++t)
            span(baseline + font.underline_offset() + t, run.x, run.x + width, ink);
    if (tm.tmStruckOut)
        for (int t = 0; t < thickness; ++t)
            span(baseline - font.strikeout_offset() + t, run.x, run.x + width, ink);
    if (run.underline_index >= 0 && static_cast<size_t>(run.underline_index) < run.text.size()) {
        auto i = static_cast<size_t>(run.underline_index);
        int x0 = run.x + run.positions->x[i];
        int x1 = x0 + font.advance(static_cast<uint8_t>(run.text[i]));
        for (int t = 0; t < thickness; ++t)
            span(baseline + font.underline_offset() + t, x0, x1, ink);
    }
}

bool ext_text_out(HDC handle, int x, int y, UINT options, const RECT* rect, std::string_view text,
                  const int16_t* dx) {
    auto dc = find_dc(handle);
    if (!dc)
        return false;
    FontInstance* font = font_of(*dc);
    if (!font)
        return false;
    const TEXTMETRIC& tm = font->metrics();
    Layout l = layout(*font, text, dx, 0);
    UINT align = dc->state.text_align;
    if (align & TA_UPDATECP) {
        x = dc->state.pos_x;
        y = dc->state.pos_y;
    }
    int left = x;
    switch (align & TA_CENTER) {
    case TA_CENTER:
        left = clamp_device(int64_t{x} - l.width / 2);
        break;
    case TA_RIGHT:
        left = clamp_device(int64_t{x} - l.width);
        break;
    default:
        break;
    }
    int top = y;
    switch (align & TA_BASELINE) {
    case TA_BASELINE:
        top = clamp_device(int64_t{y} - tm.tmAscent);
        break;
    case TA_BOTTOM:
        top = clamp_device(int64_t{y} - tm.tmHeight);
        break;
    default:
        break;
    }
    if (align & TA_UPDATECP) {
        switch (align & TA_CENTER) {
        case TA_RIGHT:
            dc->state.pos_x = clamp_device(int64_t{x} - l.width);
            break;
        case TA_CENTER:
            break;
        default:
            dc->state.pos_x = clamp_device(int64_t{x} + l.width);
        }
    }
    Canvas canvas(*dc);
    DeviceRect box;
    bool have_rect = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
    if (have_rect) {
        box = dc->to_device(rect->left, rect->top, rect->right, rect->bottom);
        if (box.left > box.right)
            std::swap(box.left, box.right);
        if (box.top > box.bottom)
            std::swap(box.top, box.bottom);
    }
    if (have_rect && (options & ETO_OPAQUE)) {
        Ink back = Ink::solid(dc->device_pixel(dc->state.bk_color));
        DeviceRect fill = intersect(box, canvas.clip_box());
        for (int row = fill.top; row < fill.bottom; ++row)
            canvas.fill_span(row, fill.left, fill.right, back, rop3_code(PATCOPY));
    }
    TextRun run;
    run.x = dc->to_device_x(left);
    run.top = dc->to_device_y(top);
    run.text = text;
    run.positions = &l;
    DeviceRect clipped = intersect(box, canvas.clip_box());
    bool clip = have_rect && (options & ETO_CLIPPED);
    draw_run(*dc, canvas, *font, run, dc->state.bk_mode == OPAQUE, clip ? &clipped : nullptr);
    return true;
}

// DrawText's prefix handling: "&x" underlines x, "&&" is one '&'.
std::string strip_prefix(std::string_view in, int& underline) {
    std::string out;
    underline = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            if (in[i] != '&')
                underline = static_cast<int>(out.size());
        }
        out.push_back(in[i]);
    }
    return out;
}

// Splits at line ends (unless single-line) and, with word breaks, between
// words so that no line is wider than `width` unless one word is.
std::vector<std::string_view> break_lines(FontInstance& font, std::string_view text, UINT format,
                                          int width, int tab_width) {
    std::vector<std::string_view> lines;
    auto measure = [&](std::string_view s) { return layout(font, s, nullptr, tab_width).width; };
    auto push_wrapped = [&](std::string_view para) {
        if (!(format & DT_WORDBREAK)) {
            lines.push_back(para);
            return;
        }
        size_t start = 0;
        while (true) {
            // Take words while they fit; the first word always goes in.
            size_t end = start, fit = std::string_view::npos;
            while (end <= para.size()) {
                size_t next = para.find(' ', end);
                size_t word_end = next == std::string_view::npos ? para.size() : next;
                if (fit != std::string_view::npos &&
                    measure(para.substr(start, word_end - start)) > width)
                    break;
                fit = word_end;
                if (next == std::string_view::npos)
                    break;
                end = next + 1;
            }
            lines.push_back(para.substr(start, fit - start));
            start = fit;
            while (start < para.size() && para[start] == ' ')
                ++start;
            if (start >= para.size())
                break;
        }
    };
    if (format & DT_SINGLELINE) {
        lines.push_back(text);
        return lines;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            push_wrapped(text.substr(start, i - start));
            if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
            if (i == text.size())
                break;
        }
    }
    return lines;
}

} // namespace

HFONT CreateFontIndirect(const LOGFONT* logfont) {
    if (!logfont)
        return HFONT{};
    auto font = std::make_shared<Font>();
    font->logfont = *logfont;
    font->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
    return HFONT{add_object(font)};
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeout, BYTE charset, BYTE out_precision,
                 BYTE clip_precision, BYTE quality, BYTE pitch_and_family, LPCSTR face) {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(width);
    lf.lfEscapement = static_cast<int16_t>(escapement);
    lf.lfOrientation = static_cast<int16_t>(orientation);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeout;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = out_precision;
    lf.lfClipPrecision = clip_precision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitch_and_family;
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* metrics) {
    auto dc = find_dc(handle);
    FontInstance* font = dc ? font_of(*dc) : nullptr;
    if (!font || !metrics)
        return FALSE;
    *metrics = font->metrics();
    return TRUE;
}

BOOL GetTextExtentPoint(HDC handle, LPCSTR text, int count, SIZE* size) {
    auto dc = find_dc(handle);
    FontInstance* font = dc ? font_of(*dc) : nullptr;
    if (!font || !size || count < 0 || (!text && count > 0))
        return FALSE;
    Layout l = layout(*font, text_of(text, count), nullptr, 0);
    size->cx = static_cast<int16_t>(l.width);
    size->cy = font->metrics().tmHeight;
    return TRUE;
}

DWORD GetTextExtent(HDC handle, LPCSTR text, int count) {
    SIZE size{};
    if (!GetTextExtentPoint(handle, text, count, &size))
        return 0;
    return win16::extent_dword(size.cx, size.cy);
}

int GetTextFace(HDC handle, int size, LPSTR face) {
    auto dc = find_dc(handle);
    if (!dc || !dc->state.font)
        return 0;
    std::string name = face_name_of(dc->state.font->logfont);
    if (!face)
        return static_cast<int>(name.size()) + 1;
    if (size <= 0)
        return 0;
    size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return static_cast<int>(n);
}

BOOL GetCharWidth(HDC handle, UINT first, UINT last, int16_t* widths) {
    auto dc = find_dc(handle);
    FontInstance* font = dc ? font_of(*dc) : nullptr;
    if (!font || !widths || first > last || last > 255)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = static_cast<int16_t>(font->advance(static_cast<uint8_t>(c)));
    return TRUE;
}

BOOL TextOut(HDC handle, int x, int y, LPCSTR text, int count) {
    if (count < 0 || (!text && count > 0))
        return FALSE;
    return ext_text_out(handle, x, y, 0, nullptr, text_of(text, count), nullptr) ? TRUE : FALSE;
}

BOOL ExtTextOut(HDC handle, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int16_t* dx) {
    if (!text && count > 0)
        return FALSE;
    return ext_text_out(handle, x, y, options, rect, text_of(text, count), dx) ? TRUE : FALSE;
}

int DrawText(HDC handle, LPCSTR text, int count, RECT* rect, UINT format) {
    auto dc = find_dc(handle);
    FontInstance* font = dc ? font_of(*dc) : nullptr;
    if (!font || !rect || !text)
        return 0;
    const TEXTMETRIC& tm = font->metrics();
    int tab_width = 0;
    if (format & DT_EXPANDTABS) {
        int chars = (format & DT_TABSTOP) ? ((format >> 8) & 0xFF) : 8;
        tab_width = (chars ? chars : 8) * tm.tmAveCharWidth;
        if (format & DT_TABSTOP)
            format &= 0x00FF; // the high byte was the tab size, not flags
    }
    int underline = -1;
    std::string shown = (format & DT_NOPREFIX) ? std::string(text_of(text, count))
                                               : strip_prefix(text_of(text, count), underline);
    int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int width = rect->right - rect->left;
    auto lines = break_lines(*font, shown, format, width, tab_width);
    int total = line_height * static_cast<int>(lines.size());

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (auto line : lines)
            widest = std::max(widest, layout(*font, line, nullptr, tab_width).width);
        rect->right = static_cast<int16_t>(rect->left + widest);
        rect->bottom = static_cast<int16_t>(rect->top + total);
        return total;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - line_height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - line_height;
    }
    Canvas canvas(*dc);
    DeviceRect box = dc->to_device(rect->left, rect->top, rect->right, rect->bottom);
    box = intersect(box, canvas.clip_box());
    bool clip = !(format & DT_NOCLIP);
    size_t offset = 0; // of the current line in `shown`, to place the underline
    for (auto line : lines) {
        Layout l = layout(*font, line, nullptr, tab_width);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (width - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - l.width;
        TextRun run;
        run.x = dc->to_device_x(x);
        run.top = dc->to_device_y(y);
        run.text = line;
        run.positions = &l;
        run.tab_width = tab_width;
        offset = static_cast<size_t>(line.data() - shown.data());
        if (underline >= 0 && static_cast<size_t>(underline) >= offset &&
            static_cast<size_t>(underline) < offset + line.size())
            run.underline_index = underline - static_cast<int>(offset);
        draw_run(*dc, canvas, *font, run, dc->state.bk_mode == OPAQUE, clip ? &box : nullptr);
        y += line_height;
    }
    return total;
}
