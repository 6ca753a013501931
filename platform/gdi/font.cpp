#include "gdi/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "gdi/env.h"
#include "kernel/process_wide.h"

namespace win16::gdi {

struct FontInstance::Impl {
    FT_Face face = nullptr;
    FT_Int32 load_flags = FT_LOAD_DEFAULT;
    FT_Render_Mode render_mode = FT_RENDER_MODE_NORMAL;
    bool embolden = false;
    bool oblique = false;
};

namespace {

// Never destroyed, like the tables that hold fonts.
std::mutex& font_mutex() {
    struct FontMutex;
    return kernel::process_wide<std::mutex, FontMutex>();
}

FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

bool equals_nocase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// The fontconfig family for a Win16 face name.
std::string family_for(const std::string& face) {
    static const char* const sans[] = {"", "MS Sans Serif", "System", "Helv", "Helvetica"};
    static const char* const mono[] = {"Courier", "Courier New", "Fixedsys", "Terminal"};
    for (const char* name : sans)
        if (equals_nocase(face, name))
            return env::font_family(face.empty() ? "System" : face, "DejaVu Sans");
    for (const char* name : mono)
        if (equals_nocase(face, name))
            return env::font_family(face, "DejaVu Sans Mono");
    return face;
}

struct Match {
    std::string file;
    int index = 0;
    bool bold = false;   // the face itself is bold
    bool italic = false; // the face itself slants
};

struct DestroyPattern {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, DestroyPattern>;

bool find_face(const std::string& family, bool bold, bool italic, Match& match) {
    struct Faces;
    auto& cache =
        kernel::process_wide<std::map<std::tuple<std::string, bool, bool>, Match>, Faces>();
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = cache.find(key); it != cache.end()) {
        match = it->second;
        return !match.file.empty();
    }
    static const bool ready = [] {
        if (!FcInit())
            return false;
        // Hands fontconfig's caches back at exit, so that leak checkers see
        // only real leaks.
        std::atexit(FcFini);
        return true;
    }();
    if (!ready)
        return false;
    const Pattern pattern(FcPatternCreate());
    if (!pattern)
        return false;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern found(FcFontMatch(nullptr, pattern.get(), &result));
    Match m;
    if (found) {
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(found.get(), FC_FILE, 0, &file) == FcResultMatch && file)
            m.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
        FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(found.get(), FC_SLANT, 0, &slant);
        m.index = index;
        m.bold = weight >= FC_WEIGHT_DEMIBOLD;
        m.italic = slant != FC_SLANT_ROMAN;
    }
    cache[key] = m;
    match = m;
    return !m.file.empty();
}

int round_26_6(FT_Pos v) {
    return static_cast<int>((v + 32) >> 6);
}

} // namespace

char32_t unicode_of_cp1252(uint8_t ch) {
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (ch >= 0x80 && ch < 0xA0)
        return high[ch - 0x80];
    return ch;
}

LOGFONT stock_logfont(int index) {
    LOGFONT lf{};
    int dpi = env::logical_pixels_per_inch();
    switch (index) {
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        // A 16-pixel cell at 96 dpi, bold, as the Win16 system font.
        lf.lfHeight = static_cast<int16_t>(16 * dpi / 96);
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "System");
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        break;
    case ANSI_VAR_FONT:
        lf.lfHeight = static_cast<int16_t>(-(8 * dpi + 36) / 72); // 8 points
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        break;
    default: // the fixed fonts
        lf.lfHeight = static_cast<int16_t>(-(9 * dpi + 36) / 72);
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Courier");
        lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        break;
    }
    return lf;
}

std::string face_name_of(const LOGFONT& logfont) {
    std::string face(logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
    return face.empty() ? "System" : face;
}

std::shared_ptr<FontInstance> FontInstance::get(const LOGFONT& lf_in) {
    std::lock_guard lock(font_mutex());
    LOGFONT lf = lf_in;
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    std::string face(lf.lfFaceName);
    bool bold = lf.lfWeight >= 600;
    bool italic = lf.lfItalic != 0;
    bool smooth = env::text_smoothing();

    using Key = std::tuple<std::string, int, int, bool, bool, bool, bool, bool>;
    struct Instances;
    auto& cache = kernel::process_wide<std::map<Key, std::weak_ptr<FontInstance>>, Instances>();
    Key key{face,   lf.lfHeight,         lf.lfWidth,          bold,
            italic, lf.lfUnderline != 0, lf.lfStrikeOut != 0, smooth};
    if (auto it = cache.find(key); it != cache.end())
        if (auto alive = it->second.lock())
            return alive;

    FT_Library lib = library();
    if (!lib)
        return nullptr;
    Match match;
    if (!find_face(family_for(face), bold, italic, match) &&
        !find_face("DejaVu Sans", bold, italic, match))
        return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(lib, match.file.c_str(), match.index, &ft) != 0)
        return nullptr;

    std::shared_ptr<FontInstance> font(new FontInstance());
    font->m_impl = std::make_unique<Impl>();
    Impl& impl = *font->m_impl;
    impl.face = ft;
    impl.embolden = bold && !match.bold;
    impl.oblique = italic && !match.italic;
    impl.render_mode = smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    impl.load_flags = smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    font->m_file = match.file;

    // Win16 heights: positive is the cell (ascent + descent, which for a
    // scalable face are its Windows ascent and descent), negative the
    // character height (the em size).
    const double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
    double ascender = ft->ascender, descender = -ft->descender;
    const double avg_units = [&] {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        return os2 && os2->xAvgCharWidth > 0 ? double(os2->xAvgCharWidth) : upem / 2;
    }();
    int height = lf.lfHeight;
    if (height == 0)
        height = 16 * env::logical_pixels_per_inch() / 96;
    double ppem = height > 0 ? height * upem / (ascender + descender) : -double(height);
    if (ppem < 1)
        ppem = 1;
    // Glyphs are rendered whole into the cache, so their size is capped: an
    // em of 1024 pixels is taller than any screen this draws on, where one of
    // 16000 would take hundreds of megabytes. A larger request gets the
    // largest font there is, as a font mapper gives the nearest it has.
    constexpr double max_ppem = 1024;
    bool capped = ppem > max_ppem;
    ppem = std::min(ppem, max_ppem);
    double xppem = ppem;
    if (lf.lfWidth > 0)
        xppem = std::min(ppem * lf.lfWidth / (avg_units * ppem / upem), max_ppem);
    if (FT_Set_Char_Size(ft, static_cast<FT_F26Dot6>(std::lround(xppem * 64)),
                         static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72) != 0) {
        return nullptr;
    }

    TEXTMETRIC& tm = font->m_metrics;
    int ascent = static_cast<int>(std::lround(ascender * ppem / upem));
    int cell = height > 0 && !capped
                   ? height
                   : static_cast<int>(std::lround((ascender + descender) * ppem / upem));
    if (ascent > cell)
        ascent = cell;
    tm.tmHeight = static_cast<int16_t>(cell);
    tm.tmAscent = static_cast<int16_t>(ascent);
    tm.tmDescent = static_cast<int16_t>(cell - ascent);
    tm.tmInternalLeading = static_cast<int16_t>(std::max(0L, cell - std::lround(ppem)));
    tm.tmExternalLeading = 0;
    tm.tmAveCharWidth = static_cast<int16_t>(std::max(1L, std::lround(avg_units * xppem / upem)));
    tm.tmMaxCharWidth =
        static_cast<int16_t>(std::max(1L, std::lround(ft->max_advance_width * xppem / upem)));
    tm.tmWeight = static_cast<int16_t>(lf.lfWeight ? lf.lfWeight : FW_NORMAL);
    tm.tmItalic = italic;
    tm.tmUnderlined = lf.lfUnderline != 0;
    tm.tmStruckOut = lf.lfStrikeOut != 0;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    bool fixed = FT_IS_FIXED_WIDTH(ft);
    // Win16's odd convention: the "fixed pitch" bit is set for variable
    // pitch fonts.
    tm.tmPitchAndFamily = static_cast<BYTE>(fixed ? FF_MODERN : (FF_SWISS | TMPF_FIXED_PITCH));
    tm.tmCharSet = ANSI_CHARSET;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = static_cast<int16_t>(env::logical_pixels_per_inch());
    tm.tmDigitizedAspectY = tm.tmDigitizedAspectX;

    double scale = ppem / upem;
    font->m_line_thickness =
        std::max(1, static_cast<int>(std::lround(ft->underline_thickness * scale)));
    font->m_underline_offset =
        std::clamp(static_cast<int>(std::lround(-ft->underline_position * scale)), 1,
                   std::max(1, cell - ascent - 1));
    font->m_strikeout_offset = std::max(1, static_cast<int>(std::lround(ppem * 0.3)));
    cache[key] = font;
    return font;
}

FontInstance::~FontInstance() {
    if (m_impl && m_impl->face) {
        std::lock_guard lock(font_mutex());
        FT_Done_Face(m_impl->face);
    }
}

const GlyphImage& FontInstance::glyph(uint8_t ch) {
    if (m_glyphs[ch])
        return *m_glyphs[ch];
    std::lock_guard lock(font_mutex());
    auto image = std::make_unique<GlyphImage>();
    FT_Face face = m_impl->face;
    char32_t code = unicode_of_cp1252(ch);
    FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 && ch < 0x20)
        index = FT_Get_Char_Index(face, m_metrics.tmDefaultChar);
    if (FT_Load_Glyph(face, index, m_impl->load_flags | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (m_impl->embolden)
                FT_Outline_Embolden(&slot->outline,
                                    std::max<FT_Pos>(32, face->size->metrics.y_ppem * 3));
            if (m_impl->oblique) {
                FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000}; // about 12 degrees
                FT_Outline_Transform(&slot->outline, &shear);
            }
        }
        image->advance = round_26_6(slot->advance.x) + (m_impl->embolden ? 1 : 0);
        if (FT_Render_Glyph(slot, m_impl->render_mode) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            image->width = static_cast<int>(bm.width);
            image->height = static_cast<int>(bm.rows);
            image->left = slot->bitmap_left;
            image->top = slot->bitmap_top;
            image->alpha.assign(static_cast<size_t>(image->width) * image->height, 0);
            for (int y = 0; y < image->height; ++y) {
                const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                for (int x = 0; x < image->width; ++x) {
                    uint8_t a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                    : row[x];
                    image->alpha[static_cast<size_t>(y) * image->width + x] = a;
                }
            }
        }
    }
    m_glyphs[ch] = std::move(image);
    return *m_glyphs[ch];
}

} // namespace win16::gdi
