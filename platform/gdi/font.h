// Fonts: Win16 logical fonts realised as FreeType faces found with
// fontconfig, with Win16 text metrics and a cache of rendered glyphs for the
// 256 characters of Windows-1252.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "win16/gdi.h"

namespace win16::gdi {

struct GlyphImage {
    int width = 0;
    int height = 0;
    int left = 0; // from the pen position
    int top = 0;  // rows above the baseline
    int advance = 0;
    std::vector<uint8_t> alpha; // width x height coverage, 0..255
};

class FontInstance {
public:
    // The realised font for a logical font (shared by equal requests); null
    // when no face at all can be found.
    static std::shared_ptr<FontInstance> get(const LOGFONT& logfont);
    ~FontInstance();

    const TEXTMETRIC& metrics() const { return m_metrics; }
    const GlyphImage& glyph(uint8_t ch);
    int advance(uint8_t ch) { return glyph(ch).advance; }
    int underline_offset() const { return m_underline_offset; } // rows below the baseline
    int line_thickness() const { return m_line_thickness; }
    int strikeout_offset() const { return m_strikeout_offset; } // rows above the baseline
    const std::string& file() const { return m_file; }

    struct Impl;

private:
    FontInstance() = default;
    std::unique_ptr<Impl> m_impl;
    TEXTMETRIC m_metrics{};
    int m_underline_offset = 1;
    int m_line_thickness = 1;
    int m_strikeout_offset = 3;
    std::string m_file;
    std::array<std::unique_ptr<GlyphImage>, 256> m_glyphs;
};

// The logical font behind a stock font index (SYSTEM_FONT ...).
LOGFONT stock_logfont(int index);

// The face name GetTextFace reports for a logical font.
std::string face_name_of(const LOGFONT& logfont);

// The Unicode character of a Windows-1252 byte.
char32_t unicode_of_cp1252(uint8_t ch);

} // namespace win16::gdi
