// LoadBitmap: bitmap resources are packed DIBs, bounded by their size.
#include <string>

#include "gdi_fixture.h"
#include "win16/kernel.h"

namespace {

TEST(GdiLoadBitmap, LoadsAPackedDibResourceAndRefusesOneThatClaimsTooMuch) {
    std::string path = std::string(ZYM_BINARY_DIR) + "/bin/libgdi_test_bitmaps.so";
    HINSTANCE module = LoadLibrary(path.c_str());
    ASSERT_GE(static_cast<uint16_t>(module), 32) << path;

    HBITMAP bmp = LoadBitmap(module, MAKEINTRESOURCE(7));
    ASSERT_TRUE(bmp);
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 2);
    HDC dc = CreateCompatibleDC(HDC{});
    HGDIOBJ old = SelectObject(dc, bmp);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);

    EXPECT_FALSE(LoadBitmap(module, MAKEINTRESOURCE(8))); // 100 rows claimed, 1 given
    EXPECT_FALSE(LoadBitmap(module, MAKEINTRESOURCE(9))); // no such resource
    FreeLibrary(module);
}

} // namespace
