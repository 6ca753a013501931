// Clipping and origins of memory DCs: nothing is ever written outside the
// clip, and the clip follows SaveDC/RestoreDC.
#include "gdi_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(12, 34, 56);

class GdiClip : public PixelTest {
protected:
    void SetUp() override {
        make(16, 12, kWhite);
        ink = CreateSolidBrush(kInk);
        old_brush = SelectObject(dc, ink);
    }
    void TearDown() override {
        SelectObject(dc, old_brush);
        DeleteObject(ink);
        PixelTest::TearDown();
    }
    void paint_everything() {
        // Every kind of output over the whole bitmap.
        PatBlt(dc, -5, -5, 40, 40, PATCOPY);
    }
    HBRUSH ink{};
    HGDIOBJ old_brush{};
};

bool in(int x, int y, int l, int t, int r, int b) {
    return x >= l && x < r && y >= t && y < b;
}

TEST_F(GdiClip, IntersectClipRectLimitsEveryWrite) {
    EXPECT_EQ(IntersectClipRect(dc, 3, 2, 9, 7), SIMPLEREGION);
    paint_everything();
    expect_pixels([](int x, int y) { return in(x, y, 3, 2, 9, 7); }, kInk, kWhite);
}

TEST_F(GdiClip, IntersectionsNarrowAndNeverWiden) {
    IntersectClipRect(dc, 3, 2, 9, 7);
    IntersectClipRect(dc, 5, 0, 16, 12);
    paint_everything();
    expect_pixels([](int x, int y) { return in(x, y, 5, 2, 9, 7); }, kInk, kWhite);
}

TEST_F(GdiClip, ExcludeClipRectLeavesAHole) {
    EXPECT_EQ(ExcludeClipRect(dc, 4, 4, 8, 8), COMPLEXREGION);
    paint_everything();
    expect_pixels([](int x, int y) { return !in(x, y, 4, 4, 8, 8); }, kInk, kWhite);
}

TEST_F(GdiClip, DisjointIntersectionIsEmptyAndDrawsNothing) {
    IntersectClipRect(dc, 0, 0, 4, 4);
    EXPECT_EQ(IntersectClipRect(dc, 8, 8, 12, 12), NULLREGION);
    paint_everything();
    SetPixel(dc, 9, 9, kInk);
    expect_pixels([](int, int) { return false; }, kInk, kWhite);
}

TEST_F(GdiClip, SelectClipRgnReplacesTheClipAndNullRemovesIt) {
    IntersectClipRect(dc, 0, 0, 2, 2);
    HRGN rgn = CreateRectRgn(6, 1, 10, 5);
    EXPECT_EQ(SelectClipRgn(dc, rgn), SIMPLEREGION);
    SetRectRgn(rgn, 0, 0, 1, 1); // the DC keeps its own copy
    paint_everything();
    expect_pixels([](int x, int y) { return in(x, y, 6, 1, 10, 5); }, kInk, kWhite);
    SelectClipRgn(dc, HRGN{});
    paint_everything();
    expect_pixels([](int, int) { return true; }, kInk, kWhite);
    DeleteObject(rgn);
}

TEST_F(GdiClip, RestoreDcBringsBackTheClipAndAttributes) {
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    IntersectClipRect(dc, 0, 0, 3, 3);
    SetTextColor(dc, RGB(1, 2, 3));
    SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 1, 1);
    EXPECT_TRUE(RestoreDC(dc, -1));
    paint_everything();
    expect_pixels([](int x, int y) { return in(x, y, 0, 0, 3, 3); }, kInk, kWhite);
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    paint_everything();
    expect_pixels([](int, int) { return true; }, kInk, kWhite);
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
}

TEST_F(GdiClip, WindowOriginShiftsDrawingAndClipRectangles) {
    SetWindowOrg(dc, 10, 20);
    IntersectClipRect(dc, 12, 22, 16, 26); // device 2,2 .. 6,6
    PatBlt(dc, 10, 20, 5, 5, PATCOPY);     // device 0,0 .. 5,5
    expect_pixels([](int x, int y) { return in(x, y, 2, 2, 5, 5); }, kInk, kWhite);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.top, 22);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 26);
    EXPECT_TRUE(PtVisible(dc, 12, 22));
    EXPECT_FALSE(PtVisible(dc, 2, 2));
}

TEST_F(GdiClip, SelectingANewBitmapResetsTheClip) {
    IntersectClipRect(dc, 0, 0, 1, 1);
    HBITMAP other = CreateCompatibleBitmap(dc, 16, 12);
    HGDIOBJ mine = SelectObject(dc, other);
    SelectObject(dc, mine);
    paint_everything();
    expect_pixels([](int, int) { return true; }, kInk, kWhite);
    DeleteObject(other);
}

} // namespace
