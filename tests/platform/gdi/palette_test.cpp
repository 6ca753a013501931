// Palettes on the true-colour display: entries read and written, indexes
// mapped to their colours.
#include "gdi_fixture.h"

namespace {

struct FourEntries {
    LOGPALETTE head;
    PALETTEENTRY more[3];
};

HPALETTE make_palette() {
    FourEntries lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 4;
    PALETTEENTRY* e = lp.head.palPalEntry;
    e[0] = {255, 0, 0, 0};
    e[1] = {0, 255, 0, 0};
    e[2] = {0, 0, 255, 0};
    e[3] = {9, 9, 9, 0};
    return CreatePalette(&lp.head);
}

class GdiPalette : public PixelTest {
protected:
    void SetUp() override { make(4, 4); }
};

TEST_F(GdiPalette, EntriesReadBackAndChange) {
    HPALETTE pal = make_palette();
    ASSERT_TRUE(pal);
    PALETTEENTRY got[4]{};
    EXPECT_EQ(GetPaletteEntries(pal, 0, 4, got), 4);
    EXPECT_EQ(got[2].peBlue, 255);
    WORD count = 0;
    EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
    EXPECT_EQ(count, 4);
    PALETTEENTRY gold{200, 150, 0, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 3, 5, &gold), 1); // clamped to the last entry
    EXPECT_EQ(GetPaletteEntries(pal, 3, 1, got), 1);
    EXPECT_EQ(got[0].peRed, 200);
    EXPECT_EQ(GetPaletteEntries(pal, 4, 1, got), 0);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 240, 10)), 1);
    DeleteObject(pal);
}

TEST_F(GdiPalette, PaletteIndexColoursTakeTheSelectedPalettesEntry) {
    HPALETTE pal = make_palette();
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), 4);
    EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(2)), RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(1));
    RECT r{1, 0, 4, 4};
    FillRect(dc, &r, brush);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0));
    // PALETTERGB is the colour itself on a true-colour display.
    EXPECT_EQ(SetPixel(dc, 0, 1, PALETTERGB(1, 2, 3)), RGB(1, 2, 3));
    // Changing an entry changes what the index draws next.
    PALETTEENTRY gold{200, 150, 0, 0};
    SetPaletteEntries(pal, 1, 1, &gold);
    FillRect(dc, &r, brush);
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(200, 150, 0));
    DeleteObject(brush);
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
}

TEST_F(GdiPalette, MalformedLogicalPalettesAreRefused) {
    FourEntries lp{};
    lp.head.palVersion = 0x200;
    lp.head.palNumEntries = 4;
    EXPECT_FALSE(CreatePalette(&lp.head));
    EXPECT_FALSE(CreatePalette(nullptr));
}

TEST_F(GdiPalette, EmptyPaletteIsValidAndMapsNothing) {
    // What a picture of more than 8 bits per pixel gets.
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 0;
    HPALETTE pal = CreatePalette(&lp);
    ASSERT_TRUE(pal);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 0);
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(dc), 0);
    EXPECT_EQ(SetPixel(dc, 0, 0, PALETTEINDEX(3)), RGB(0, 0, 0));
    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
}

} // namespace
