// The calendar picture as the program finds it (type 1001, id 32763): a BMP
// file image of 640 x 480 at 8 bits per pixel, rows bottom-up, whose 25
// framed windows each lie inside the cell that a click on them opens; and
// the large picture installed as YULECAL.Bmp, the same in true colour.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "resources.h"
#include "testing/harness.h"
#include "tests/support/screenshots.h"
#include "win16/gdi.h"

namespace {

using win16::testing::Session;

constexpr int kWidth = 640, kHeight = 480;
constexpr size_t kHeader = 14 + 40, kTable = 256 * 4;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The column (or row) a click at v falls in: 5 * v / extent in 16-bit
// signed arithmetic, as the day under the pointer is found.
int cell_index(int v, int extent) {
    return static_cast<int16_t>(static_cast<int16_t>(5 * v) / static_cast<int16_t>(extent));
}

class Picture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Session session;
        session.run_task([] {
            HINSTANCE module = calendar_resources();
            HRSRC res = FindResource(module, MAKEINTRESOURCE(32763), MAKEINTRESOURCE(1001));
            if (!res)
                return 0;
            HGLOBAL g = LoadResource(module, res);
            auto* p = static_cast<const uint8_t*>(LockResource(g));
            bytes().assign(p, p + SizeofResource(module, res));
            return 0;
        });
    }
    static std::vector<uint8_t>& bytes() { return picture_bytes(); }

public:
    static std::vector<uint8_t>& picture_bytes() {
        static std::vector<uint8_t> b;
        return b;
    }

protected:
    // Colour of a picture pixel, counted from the top-left corner.
    static void rgb(int x, int y, int& r, int& g, int& b) {
        const std::vector<uint8_t>& d = bytes();
        uint8_t index = d[kHeader + kTable + size_t(kHeight - 1 - y) * kWidth + x];
        const uint8_t* entry = &d[kHeader + 4 * index];
        b = entry[0];
        g = entry[1];
        r = entry[2];
    }
    // The windows' frames are gold: warm and bright, with little blue.
    static bool gold(int x, int y) {
        int r, g, b;
        rgb(x, y, r, g, b);
        return r > 170 && g > 120 && r > b + 80;
    }
};

TEST_F(Picture, IsAnUncompressedBottomUp256ColourBmp) {
    const std::vector<uint8_t>& b = bytes();
    ASSERT_EQ(b.size(), kHeader + kTable + size_t(kWidth) * kHeight);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), kHeader + kTable); // the rows follow the table directly
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(int32_t(le32(b, 18)), kWidth);
    EXPECT_EQ(int32_t(le32(b, 22)), kHeight); // positive: bottom row first
    EXPECT_EQ(le16(b, 26), 1);
    EXPECT_EQ(le16(b, 28), 8);
    EXPECT_EQ(le32(b, 30), 0u);
    // A scene, not a few flat colours: most of the table is in use.
    std::set<uint8_t> used(b.begin() + kHeader + kTable, b.end());
    EXPECT_GT(used.size(), 200u);
}

TEST_F(Picture, EachDaysWindowLiesInsideTheCellThatOpensIt) {
    ASSERT_FALSE(bytes().empty());
    // Cell bounds from the click arithmetic itself.
    std::vector<int> col_start(6, kWidth), row_start(6, kHeight);
    for (int x = kWidth - 1; x >= 0; --x)
        col_start[cell_index(x, kWidth)] = x;
    for (int y = kHeight - 1; y >= 0; --y)
        row_start[cell_index(y, kHeight)] = y;
    for (int day = 1; day <= 25; ++day) {
        int col = (day - 1) % 5, row = (day - 1) / 5;
        int x0 = col_start[col], x1 = col_start[col + 1], y0 = row_start[row],
            y1 = row_start[row + 1];
        int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        ASSERT_EQ(5 * cell_index(cy, kHeight) + cell_index(cx, kWidth), day - 1);
        SCOPED_TRACE("day " + std::to_string(day));
        // The frame's four sides are found a few pixels inside the cell's
        // edges, on the lines through the cell's centre...
        auto gold_in_x = [&](int from, int to) {
            for (int x = from; x <= to; ++x)
                if (gold(x, cy))
                    return true;
            return false;
        };
        auto gold_in_y = [&](int from, int to) {
            for (int y = from; y <= to; ++y)
                if (gold(cx, y))
                    return true;
            return false;
        };
        EXPECT_TRUE(gold_in_x(x0 + 2, x0 + 8));
        EXPECT_TRUE(gold_in_x(x1 - 9, x1 - 3));
        EXPECT_TRUE(gold_in_y(y0 + 2, y0 + 8));
        EXPECT_TRUE(gold_in_y(y1 - 9, y1 - 3));
        // ...and no frame crosses the cell's edges.
        for (int y = y0; y < y1; ++y) {
            EXPECT_FALSE(gold(x0, y) || gold(x1 - 1, y)) << "at y " << y;
        }
        for (int x = x0; x < x1; ++x) {
            EXPECT_FALSE(gold(x, y0) || gold(x, y1 - 1)) << "at x " << x;
        }
    }
}

// Stretched over a whole 800 x 600 screen with the platform's own DIB call,
// as the calendar paints it, the picture stands the right way up and keeps
// its colours.
// The picture in a global block, where the platform's DIB calls can check
// its extent (and where the framework keeps it), painted over the whole
// window; its rows follow the header and the colour table its bits per
// pixel give.
HGLOBAL painted_block;

LRESULT CALLBACK paint_picture(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProc(window, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const uint8_t* dib = static_cast<const uint8_t*>(GlobalLock(painted_block)) + 14;
    // The header lies 14 bytes into the file, off the alignment of its
    // fields: read it by copy.
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    const size_t table = header.biBitCount <= 8 ? (size_t(1) << header.biBitCount) * 4 : 0;
    StretchDIBits(dc, 0, 0, 800, 600, 0, 0, int(header.biWidth), int(header.biHeight),
                  dib + 40 + table, reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS,
                  SRCCOPY);
    GlobalUnlock(painted_block);
    EndPaint(window, &ps);
    return 0;
}

// Shows a BMP file's picture stretched over an 800 x 600 window of the
// session's screen.
void show_stretched(Session& session, const std::vector<uint8_t>& file) {
    HTASK client = session.start_client("calendar");
    session.call_in(client, [&] {
        painted_block = GlobalAlloc(GMEM_MOVEABLE, file.size());
        std::memcpy(GlobalLock(painted_block), file.data(), file.size());
        GlobalUnlock(painted_block);
        WNDCLASS wc{};
        wc.lpfnWndProc = paint_picture;
        wc.lpszClassName = "Calendar";
        RegisterClass(&wc);
        CreateWindow("Calendar", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(), HMENU(),
                     HINSTANCE(), nullptr);
    });
    session.run_until_idle();
}

TEST_F(Picture, PaintsStretchedOverTheScreen) {
    ASSERT_FALSE(bytes().empty());
    Session session;
    show_stretched(session, bytes());
    // Points well inside flat areas, so that the stretch's rounding does
    // not matter: the wooden front between the top windows and at the
    // foot, the badge of day 1, the pane of day 20.
    const struct {
        int x, y;
    } points[] = {{128, 1}, {256, 2}, {1, 470}, {320, 478}, {20, 20}, {18, 30}, {600, 300}};
    for (auto p : points) {
        int r, g, b;
        rgb(p.x, p.y, r, g, b);
        uint32_t shown = session.pixel(p.x * 800 / kWidth, p.y * 600 / kHeight);
        EXPECT_EQ(shown, uint32_t(r << 16 | g << 8 | b)) << p.x << "," << p.y;
    }
    EXPECT_TRUE(session.screenshot(screenshot_dir() + "/yulecal-picture-800.png"));
}

// The large picture, 1600 x 1200 at 24 bits per pixel, as the program
// reads a YULECAL.Bmp file: rows of blue, green, red right after the
// 40-byte header, bottom row first.
class LargePicture : public Picture {
protected:
    static constexpr int kLargeWidth = 1600, kLargeHeight = 1200;
    static const std::vector<uint8_t>& large() {
        static const std::vector<uint8_t> b = [] {
            std::ifstream in(YULECAL_LARGE_PICTURE, std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        }();
        return b;
    }
    static void large_rgb(int x, int y, int& r, int& g, int& b) {
        const uint8_t* p = &large()[kHeader + (size_t(kLargeHeight - 1 - y) * kLargeWidth + x) * 3];
        b = p[0];
        g = p[1];
        r = p[2];
    }
};

TEST_F(LargePicture, IsTheSamePictureInTrueColour) {
    const std::vector<uint8_t>& b = large();
    ASSERT_EQ(b.size(), kHeader + size_t(kLargeWidth) * kLargeHeight * 3);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), kHeader);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(int32_t(le32(b, 18)), kLargeWidth);
    EXPECT_EQ(int32_t(le32(b, 22)), kLargeHeight);
    EXPECT_EQ(le16(b, 28), 24);
    EXPECT_EQ(le32(b, 30), 0u);
    // Cell by cell, the large picture's colours are the small one's: the
    // same drawing, not another picture or one shifted or scaled wrong.
    ASSERT_FALSE(bytes().empty());
    // Mean red, green and blue of a cell of w x h pixels read by `pixel`.
    auto mean = [](int col, int row, int w, int h, void (*pixel)(int, int, int&, int&, int&)) {
        std::array<long, 3> sum{};
        for (int y = row * h; y < row * h + h; ++y)
            for (int x = col * w; x < col * w + w; ++x) {
                int c[3];
                pixel(x, y, c[0], c[1], c[2]);
                for (int i = 0; i < 3; ++i)
                    sum[i] += c[i];
            }
        for (long& v : sum)
            v /= long(w) * h;
        return sum;
    };
    for (int day = 0; day < 25; ++day) {
        const auto small = mean(day % 5, day / 5, 128, 96, rgb);
        const auto big = mean(day % 5, day / 5, 320, 240, large_rgb);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(std::abs(small[i] - big[i]), 8) << "day " << day + 1 << ", channel " << i;
    }
}

TEST_F(LargePicture, PaintsShrunkOntoTheScreen) {
    ASSERT_FALSE(large().empty());
    Session session;
    show_stretched(session, large());
    // Inside each day's badge, left of its number, the colour is flat: the
    // screen shows the large picture's colour there, the right way up.
    for (int day = 0; day < 25; ++day) {
        const int x = (day % 5) * 320 + 30, y = (day / 5) * 240 + 64;
        int r, g, b;
        large_rgb(x, y, r, g, b);
        EXPECT_EQ(session.pixel(x / 2, y / 2), uint32_t(r << 16 | g << 8 | b)) << "day " << day + 1;
    }
    EXPECT_TRUE(session.screenshot(screenshot_dir() + "/yulecal-large-picture-800.png"));
}

} // namespace
