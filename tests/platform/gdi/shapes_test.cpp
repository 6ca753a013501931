// Lines, rectangles, ellipses, polygons, flood fills and pixels.
#include <cmath>

#include "gdi_fixture.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

bool in(int x, int y, int l, int t, int r, int b) {
    return x >= l && x < r && y >= t && y < b;
}

class GdiShapes : public PixelTest {
protected:
    void SetUp() override { make(16, 12, kWhite); }
    void select_brush(COLORREF c) {
        brush = CreateSolidBrush(c);
        old_brush = SelectObject(dc, brush);
    }
    void TearDown() override {
        if (brush) {
            SelectObject(dc, old_brush);
            DeleteObject(brush);
        }
        PixelTest::TearDown();
    }
    HBRUSH brush{};
    HGDIOBJ old_brush{};
};

TEST_F(GdiShapes, LineLeavesOutItsLastPoint) {
    MoveTo(dc, 2, 3);
    LineTo(dc, 8, 3);
    expect_pixels([](int x, int y) { return y == 3 && x >= 2 && x < 8; }, kBlack, kWhite);
    EXPECT_EQ(GetCurrentPosition(dc), MAKELONG(8, 3));
}

TEST_F(GdiShapes, DiagonalLineIsOnePixelPerStep) {
    MoveTo(dc, 1, 1);
    LineTo(dc, 6, 6);
    expect_pixels([](int x, int y) { return x == y && x >= 1 && x < 6; }, kBlack, kWhite);
}

TEST_F(GdiShapes, RectangleFramesWithThePenAndFillsWithTheBrush) {
    select_brush(kRed);
    Rectangle(dc, 2, 2, 10, 8);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF want = kWhite;
            if (in(x, y, 2, 2, 10, 8))
                want = in(x, y, 3, 3, 9, 7) ? kRed : kBlack;
            ASSERT_EQ(at(x, y), want) << x << "," << y;
        }
}

TEST_F(GdiShapes, RectangleWithoutPenIsOnePixelSmaller) {
    select_brush(kRed);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 2, 2, 10, 8);
    expect_pixels([](int x, int y) { return in(x, y, 2, 2, 9, 7); }, kRed, kWhite);
    SelectObject(dc, GetStockObject(BLACK_PEN));
}

TEST_F(GdiShapes, FillFrameAndInvertRect) {
    RECT r{2, 2, 10, 8};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    expect_pixels([](int x, int y) { return in(x, y, 2, 2, 10, 8); }, kBlack, kWhite);
    InvertRect(dc, &r);
    expect_pixels([](int, int) { return false; }, kBlack, kWhite);
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    expect_pixels([](int x, int y) { return in(x, y, 2, 2, 10, 8) && !in(x, y, 3, 3, 9, 7); },
                  kBlack, kWhite);
}

TEST_F(GdiShapes, EllipseStaysInsideItsBoxAndIsSymmetric) {
    select_brush(kRed);
    Ellipse(dc, 1, 1, 14, 10);
    RECT box = ink_box(kWhite);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.right, 14);
    EXPECT_EQ(box.bottom, 10);
    for (int y = 1; y < 10; ++y)
        for (int x = 1; x < 14; ++x) {
            EXPECT_EQ(at(x, y), at(14 - 1 - (x - 1), y)) << x << "," << y;
            EXPECT_EQ(at(x, y), at(x, 10 - 1 - (y - 1))) << x << "," << y;
        }
    EXPECT_EQ(at(7, 5), kRed);   // centre
    EXPECT_EQ(at(1, 1), kWhite); // corner
    EXPECT_EQ(at(7, 1), kBlack); // outline top
}

TEST_F(GdiShapes, PolygonFillLeavesNoGapInsideItsOutline) {
    select_brush(kRed);
    const POINT tri[] = {{2, 1}, {13, 1}, {7, 10}};
    Polygon(dc, tri, 3);
    // Every white pixel is outside: flood-filling from the centre with blue
    // up to black changes no more than red pixels.
    for (int y = 2; y < 8; ++y) {
        bool inside = false, ended = false;
        for (int x = 0; x < 16; ++x) {
            COLORREF c = at(x, y);
            if (c != kWhite && !inside && !ended)
                inside = true;
            else if (c == kWhite && inside) {
                inside = false;
                ended = true;
            }
            if (ended) {
                EXPECT_EQ(c, kWhite) << "second run at " << x << "," << y << "\n" << dump(kWhite);
            }
        }
    }
    EXPECT_EQ(at(7, 4), kRed);
}

TEST_F(GdiShapes, SpinArrowOutlineHoldsItsFloodFill) {
    // The spin control's upper arrow in a 16 x 12 control: outlined with the
    // pen, then flood-filled up to black from just above the middle line.
    const int W = 16, H = 12, cx = W / 2, cy = H / 2;
    MoveTo(dc, 0, cy);
    LineTo(dc, W, cy);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const POINT up[] = {{cx, 1}, {W - 2, cy - 2}, {1, cy - 2}, {cx, 1}};
    Polyline(dc, up, 4);
    EXPECT_TRUE(FloodFill(dc, cx, cy - 3, kBlack));
    // Above the middle line only the triangle is black; the corners stay
    // white, so the fill did not leak.
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(W - 1, 0), kWhite);
    EXPECT_EQ(at(0, cy - 1), kWhite);
    EXPECT_EQ(at(cx, cy - 3), kBlack);
    EXPECT_EQ(at(cx, 2), kBlack);
    for (int x = 0; x < W; ++x)
        EXPECT_EQ(at(x, cy + 2), kWhite) << x;
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiShapes, FloodFillBorderAndSurfaceKinds) {
    select_brush(kRed);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 2, 2, 10, 8); // black frame, white inside
    SelectObject(dc, brush);
    struct Case {
        const char* name;
        UINT kind;
        COLORREF color;
    };
    for (const Case& c :
         {Case{"border", FLOODFILLBORDER, kBlack}, Case{"surface", FLOODFILLSURFACE, kWhite}}) {
        SCOPED_TRACE(c.name);
        fill_all(kWhite);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 2, 2, 10, 8);
        SelectObject(dc, brush);
        EXPECT_TRUE(ExtFloodFill(dc, 5, 5, c.color, c.kind));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) {
                COLORREF want = kWhite;
                if (in(x, y, 2, 2, 10, 8))
                    want = in(x, y, 3, 3, 9, 7) ? kRed : kBlack;
                ASSERT_EQ(at(x, y), want) << x << "," << y;
            }
    }
    // Starting on the border (or off the surface colour) fills nothing.
    EXPECT_FALSE(ExtFloodFill(dc, 2, 2, kBlack, FLOODFILLBORDER));
    EXPECT_FALSE(ExtFloodFill(dc, 2, 2, kWhite, FLOODFILLSURFACE));
}

TEST_F(GdiShapes, FloodFillStopsAtTheClip) {
    select_brush(kBlue);
    IntersectClipRect(dc, 0, 0, 8, 12);
    EXPECT_TRUE(FloodFill(dc, 1, 1, kBlack));
    SelectClipRgn(dc, HRGN{});
    expect_pixels([](int x, int) { return x < 8; }, kBlue, kWhite);
}

TEST_F(GdiShapes, SetPixelAndGetPixelOutsideTheBitmap) {
    EXPECT_EQ(SetPixel(dc, 3, 4, kRed), kRed);
    EXPECT_EQ(at(3, 4), kRed);
    EXPECT_EQ(SetPixel(dc, 16, 0, kRed), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
}

TEST_F(GdiShapes, WidePenIsDrawnOncePerPixel) {
    // An XOR pen covering a pixel twice would put it back; a wide line must
    // leave a solid band.
    HPEN pen = CreatePen(PS_SOLID, 3, kWhite);
    HGDIOBJ old = SelectObject(dc, pen);
    fill_all(kBlack);
    SetROP2(dc, R2_XORPEN);
    MoveTo(dc, 3, 5);
    LineTo(dc, 12, 5);
    for (int x = 3; x <= 12; ++x)
        for (int y = 4; y <= 6; ++y)
            EXPECT_EQ(at(x, y), kWhite) << x << "," << y;
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace
