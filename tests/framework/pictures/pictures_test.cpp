// Pictures loaded from resources and files, painted four ways; the shared
// random numbers; the system colour services.
#include "fixture_calls.h"

#include "framework/engine/core.h"
#include "framework/engine/player.h"
#include "framework/pictures/pictures.h"

#include "testing/harness.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using win16::testing::Session;
using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A bottom-up 8-bit picture whose pixel (x, y) from the top has colour
// index pixels[y][x]; colour i of the table is colours[i] (0x00RRGGBB).
Bytes picture_8bit(const std::vector<std::vector<uint8_t>>& pixels,
                   const std::vector<uint32_t>& colours) {
    const int height = static_cast<int>(pixels.size());
    const int width = static_cast<int>(pixels[0].size());
    const int row = (width + 3) / 4 * 4;
    Bytes b(14 + 40 + 1024 + row * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<uint32_t>(b.size()));
    put32(b, 10, 14 + 40 + 1024);
    put32(b, 14, 40);
    put32(b, 18, static_cast<uint32_t>(width));
    put32(b, 22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 8;
    for (size_t i = 0; i < colours.size(); ++i) {
        b[54 + 4 * i] = static_cast<uint8_t>(colours[i]);
        b[54 + 4 * i + 1] = static_cast<uint8_t>(colours[i] >> 8);
        b[54 + 4 * i + 2] = static_cast<uint8_t>(colours[i] >> 16);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b[14 + 40 + 1024 + (height - 1 - y) * row + x] = pixels[y][x];
        }
    }
    return b;
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zym-pictures-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        client = s.start_client("client", [this] { library = LoadLibrary(ZYM_PICTURES_FIXTURE); });
        ASSERT_GT(static_cast<uint16_t>(library), 31);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void in_task(const std::function<void()>& fn) { s.call_in(client, fn); }

    std::string write_file(const std::string& name, const Bytes& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static LRESULT CALLBACK paint_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT && s_paint) {
            s_paint(hwnd);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }

    // A window at (x, y) whose WM_PAINT runs paint.
    HWND painted_window(int x, int y, int w, int h, std::function<void(HWND)> paint) {
        s_paint = std::move(paint);
        HWND made{};
        in_task([&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = paint_proc;
            wc.lpszClassName = "PictureTest";
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            RegisterClass(&wc);
            made = CreateWindow("PictureTest", "", WS_POPUP | WS_VISIBLE, x, y, w, h, HWND{},
                                HMENU{}, HINSTANCE{}, nullptr);
        });
        s.run_until_idle();
        return made;
    }

    Session s;
    HTASK client{};
    HINSTANCE library{};
    std::string dir;
    static inline std::function<void(HWND)> s_paint;
};

TEST_F(Pictures, FirstDrawsOfTheGenerator) {
    in_task([] {
        // The state starts at 1.
        for (WORD expected : {41, 18467, 6334, 26500, 19169}) {
            EXPECT_EQ(zym_random_draw(), expected);
        }
        zym_random_seed(0);
        for (WORD expected : {38, 7719, 21238}) {
            EXPECT_EQ(zym_random_draw(), expected);
        }
        zym_random_seed(1995);
        for (WORD expected : {6553, 20518, 8676}) {
            EXPECT_EQ(zym_random_draw(), expected);
        }
    });
}

TEST_F(Pictures, RandomSubscriptsStayInRangeAndRepeatWithinASecond) {
    in_task([] {
        for (int i = 0; i < 200; ++i) {
            const int16_t n = GETRANDOMSUBSCRIPT(40);
            EXPECT_GE(n, 0);
            EXPECT_LT(n, 40);
        }
        // Two calls in one second of the wall clock give the same value.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::time_t before = std::time(nullptr);
            const int16_t a = GETRANDOMSUBSCRIPT(25);
            const int16_t b = GETRANDOMSUBSCRIPT(25);
            if (std::time(nullptr) == before) {
                EXPECT_EQ(a, b);
                return;
            }
        }
        ADD_FAILURE() << "never two calls within one second";
    });
}

TEST_F(Pictures, TheAboutPictureFromItsResource) {
    in_task([this] {
        HGLOBAL picture{};
        HPALETTE palette{};
        ASSERT_EQ(GETBITMAPFROMRESOURCE(library, ZYM_ABOUT_PICTURE_ID, &picture, &palette), 1);
        HRSRC resource = FindResource(library, MAKEINTRESOURCE(ZYM_ABOUT_PICTURE_ID),
                                      MAKEINTRESOURCE(RT_ZYM_PICTURE));
        EXPECT_EQ(GlobalSize(picture), SizeofResource(library, resource) - 14);
        EXPECT_TRUE(GlobalFlags(picture) & GMEM_DDESHARE);
        PALETTEENTRY entries[20];
        EXPECT_EQ(GetPaletteEntries(palette, 0, 20, entries), 16);

        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(picture));
        EXPECT_EQ(header->biWidth, 288);
        EXPECT_EQ(header->biHeight, 320);
        EXPECT_EQ(header->biBitCount, 4);
        const auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
        RGBQUAD before[16];
        std::memcpy(before, table, sizeof before);
        GlobalUnlock(picture);

        // The background entry takes the dialog face colour, in the table's
        // blue, green, red order; the rest stay.
        DllBlock* block = GETDLLBLOCKADDR();
        block->hAboutDib = picture;
        const int element = COLOR_BTNFACE;
        for (COLORREF face : {GetSysColor(COLOR_BTNFACE), COLORREF{0x00123456}}) {
            SetSysColors(1, &element, &face);
            COLORLUDBACKGROUND();
            table =
                reinterpret_cast<RGBQUAD*>(static_cast<BITMAPINFOHEADER*>(GlobalLock(picture)) + 1);
            EXPECT_EQ(table[9].rgbRed, GetRValue(face));
            EXPECT_EQ(table[9].rgbGreen, GetGValue(face));
            EXPECT_EQ(table[9].rgbBlue, GetBValue(face));
            EXPECT_EQ(table[9].rgbReserved, 0);
            for (int i = 0; i < 16; ++i) {
                if (i != 9) {
                    EXPECT_EQ(std::memcmp(&table[i], &before[i], sizeof(RGBQUAD)), 0) << i;
                }
            }
            GlobalUnlock(picture);
        }
        block->hAboutDib = HGLOBAL{};
    });
}

TEST_F(Pictures, TheAboutPicturesMoonIsAPlainCrescent) {
    in_task([this] {
        HGLOBAL picture{};
        HPALETTE palette{};
        ASSERT_EQ(GETBITMAPFROMRESOURCE(library, ZYM_ABOUT_PICTURE_ID, &picture, &palette), 1);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(picture));
        const auto* rows = reinterpret_cast<const uint8_t*>(header + 1) + 16 * sizeof(RGBQUAD);
        // Entry of a pixel counted from the top-left corner: 4 bits a
        // pixel, rows of 144 bytes, bottom row first.
        auto entry = [&](int x, int y) {
            const uint8_t byte = rows[(319 - y) * 144 + x / 2];
            return x % 2 ? byte & 0x0F : byte >> 4;
        };
        // The lit part of the moon (its disc less the disc of night over
        // it) is one colour throughout, without a spot of another.
        const int lit = entry(218, 46);
        int others = 0;
        for (int y = 27; y < 66; ++y)
            for (int x = 213; x < 252; ++x) {
                const double dx = x + 0.5 - 232, dy = y + 0.5 - 46;
                const double sx = x + 0.5 - 241, sy = y + 0.5 - 40;
                if (dx * dx + dy * dy < 17 * 17 && sx * sx + sy * sy > 19 * 19)
                    others += entry(x, y) != lit;
            }
        EXPECT_EQ(others, 0);
        GlobalUnlock(picture);
    });
}

TEST_F(Pictures, FilesAreCheckedBeforeAnythingIsKept) {
    const Bytes good = picture_8bit({{1, 2}, {3, 4}}, {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    Bytes sixteen = good;
    sixteen[28] = 16;
    Bytes cut = good;
    cut.resize(cut.size() - 3);
    Bytes not_bm = good;
    not_bm[0] = 'P';
    // Large files are holes after a good picture's first bytes.
    auto sparse = [&](const char* name, off_t size) {
        const std::string path = write_file(name, good);
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    };
    const std::string fifo = dir + "/fifo.bmp";
    mkfifo(fifo.c_str(), 0600);
    const std::string folder = dir + "/folder.bmp";
    mkdir(folder.c_str(), 0700);
    struct Case {
        std::string name;
        std::string path;
        WORD result;
        const char* told; // the reason told on standard error, for refusals
    };
    const std::vector<Case> cases = {
        {"good", write_file("good.bmp", good), 1, nullptr},
        {"16 bits per pixel", write_file("sixteen.bmp", sixteen), 0, "bits per pixel"},
        {"cut short", write_file("cut.bmp", cut), 0, "ends before its last row"},
        {"not BM", write_file("not.bmp", not_bm), 0, "\"BM\""},
        {"header only", write_file("header.bmp", Bytes(good.begin(), good.begin() + 14)), 0,
         "nothing after"},
        {"over 256 MB", sparse("big.bmp", off_t{300} << 20), 0, "larger than 256 MB"},
        {"2 GB and more", sparse("huge.bmp", off_t{3} << 30), 0, "larger than 256 MB"},
        {"FIFO", fifo, 0, "not a regular file"},
        {"folder", folder, 0, "a directory"},
        {"missing", dir + "/none.bmp", 0, nullptr},
    };
    alarm(60); // a load that waits ends the test
    for (const Case& c : cases) {
        HGLOBAL picture{HGLOBAL(uint16_t{0x1234})};
        HPALETTE palette{HPALETTE(uint16_t{0x4321})};
        WORD result = 2;
        testing::internal::CaptureStderr();
        in_task([&] { result = GETBITMAPFROMDISK(c.path.c_str(), &picture, &palette); });
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.name;
        if (c.result) {
            in_task([&] {
                PALETTEENTRY entries[300];
                EXPECT_EQ(GetPaletteEntries(palette, 0, 300, entries), 256);
                EXPECT_EQ(entries[1].peRed, 0xFF);
                EXPECT_EQ(entries[3].peBlue, 0xFF);
                EXPECT_EQ(GlobalSize(picture), good.size() - 14);
            });
        } else {
            EXPECT_FALSE(picture) << c.name;
        }
        if (c.told) {
            // One line: which file, and why.
            EXPECT_EQ(told.find("picture file " + c.path + " not used: "), 0u)
                << c.name << ": " << told;
            EXPECT_NE(told.find(c.told), std::string::npos) << c.name << ": " << told;
            EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << c.name << ": " << told;
        } else {
            EXPECT_EQ(told, "") << c.name;
        }
    }
    alarm(0);
}

TEST_F(Pictures, PaintedStretchedAndCentred) {
    // Four colours in the four quarters of a 2 x 2 picture.
    const Bytes quarters =
        picture_8bit({{1, 2}, {3, 4}}, {0, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    const std::string path = write_file("quarters.bmp", quarters);
    HGLOBAL picture{};
    HPALETTE palette{};
    in_task([&] { ASSERT_EQ(GETBITMAPFROMDISK(path.c_str(), &picture, &palette), 1); });

    painted_window(100, 100, 200, 120, [&](HWND hwnd) {
        PAINTDIB(hwnd, picture, palette, PAINTDIB_STRETCHED, 200, 120);
    });
    EXPECT_EQ(s.pixel(100 + 50, 100 + 30), 0xFF0000u);
    EXPECT_EQ(s.pixel(100 + 150, 100 + 30), 0x00FF00u);
    EXPECT_EQ(s.pixel(100 + 50, 100 + 90), 0x0000FFu);
    EXPECT_EQ(s.pixel(100 + 150, 100 + 90), 0xFFFF00u);
    EXPECT_EQ(s.pixel(100 + 199, 100 + 119), 0xFFFF00u);

    // Unscaled, centred across, from the given top.
    painted_window(400, 300, 101, 50,
                   [&](HWND hwnd) { PAINTDIB(hwnd, picture, palette, PAINTDIB_CENTRED, 0, 2); });
    const int left = 400 + (101 - 2) / 2;
    EXPECT_EQ(s.pixel(left, 302), 0xFF0000u);
    EXPECT_EQ(s.pixel(left + 1, 303), 0xFFFF00u);
    EXPECT_EQ(s.pixel(left - 1, 302), 0x000000u);
    EXPECT_EQ(s.pixel(left + 2, 302), 0x000000u);
    EXPECT_EQ(s.pixel(left, 301), 0x000000u);
    EXPECT_EQ(s.pixel(left, 304), 0x000000u);
}

TEST_F(Pictures, TheAnimationChangesOnlyItsRectangle) {
    HGLOBAL picture{};
    HPALETTE palette{};
    in_task([&] {
        ASSERT_EQ(GETBITMAPFROMRESOURCE(library, ZYM_ABOUT_PICTURE_ID, &picture, &palette), 1);
        GETDLLBLOCKADDR()->hAboutDib = picture;
        GETDLLBLOCKADDR()->hAboutPalette = palette;
    });
    constexpr int kX = 50, kY = 40, kW = 320, kH = 340;
    HWND window = painted_window(kX, kY, kW, kH, [&](HWND hwnd) {
        PAINTDIB(hwnd, picture, palette, PAINTDIB_CENTRED, 0, 2);
    });
    auto grab = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                pixels.push_back(s.pixel(kX + x, kY + y));
            }
        }
        return pixels;
    };
    const std::vector<uint32_t> before = grab();
    const int left = (kW - 288) / 2;
    // Each timer tick of the dialog gives three new colours; after a few the
    // rectangle has certainly changed.
    for (int tick = 0; tick < 3; ++tick) {
        in_task([&] { PROCDISPBMPMSGS(window, WM_TIMER, nullptr); });
        s.run_until_idle();
    }
    const std::vector<uint32_t> after = grab();
    int changed_inside = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= left + 85 && x < left + 172 && y >= 2 + 95 && y < 2 + 125;
            const bool changed = before[y * kW + x] != after[y * kW + x];
            if (inside) {
                changed_inside += changed;
            } else {
                ASSERT_FALSE(changed) << "outside the rectangle at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(changed_inside, 100);
}

TEST_F(Pictures, SystemColoursSavedAndGivenBack) {
    in_task([] {
        // Nothing saved yet: every element becomes black.
        RESETSYSCOLORS(nullptr);
        for (int i = 0; i <= 20; ++i) {
            EXPECT_EQ(GetSysColor(i), 0u) << i;
        }
        COLORREF first[21], second[21];
        for (int i = 0; i <= 20; ++i) {
            first[i] = 0x00010101u * static_cast<COLORREF>(i);
            second[i] = 0x00000100u * static_cast<COLORREF>(i + 3);
        }
        RESETSYSCOLORS(first);
        EXPECT_EQ(SAVESYSCOLORS(), first[20]);
        RESETSYSCOLORS(second);
        EXPECT_EQ(SAVESYSCOLORS(), second[20]);
        RESETSYSCOLORS(first);
        RESETSYSCOLORS(nullptr);
        for (int i = 0; i <= 20; ++i) {
            EXPECT_EQ(GetSysColor(i), second[i]) << i;
        }
    });
}

} // namespace
