// The day under a point, the verse of a day and the verse box's caption.
#include "calendar/day_grid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resources.h"
#include "testing/harness.h"

namespace {

using win16::testing::Session;

struct PointCase {
    const char* name;
    int16_t x, y, width, height;
    int16_t day; // index, or NO_DAY
};

const PointCase kPoints[] = {
    {"top-left pixel is day 1", 0, 0, 640, 480, 0},
    {"bottom-right pixel is day 25", 639, 479, 640, 480, 24},
    {"x 127 is column 0", 127, 0, 640, 480, 0},
    {"x 128 is column 1", 128, 0, 640, 480, 1},
    {"x 511 is column 3", 511, 0, 640, 480, 3},
    {"x 512 is column 4", 512, 0, 640, 480, 4},
    {"y 95 is row 0", 0, 95, 640, 480, 0},
    {"y 96 is row 1", 0, 96, 640, 480, 5},
    {"y 384 is row 4", 0, 384, 640, 480, 20},
    {"1024 wide: x 204 is column 0", 204, 0, 1024, 768, 0},
    {"1024 wide: x 205 is column 1", 205, 0, 1024, 768, 1},
    {"1024 wide: x 409 is column 1", 409, 0, 1024, 768, 1},
    {"1024 wide: x 410 is column 2", 410, 0, 1024, 768, 2},
    {"1024 wide: x 614 is column 2", 614, 0, 1024, 768, 2},
    {"1024 wide: x 615 is column 3", 615, 0, 1024, 768, 3},
    {"1024 wide: x 819 is column 3", 819, 0, 1024, 768, 3},
    {"1024 wide: x 820 is column 4", 820, 0, 1024, 768, 4},
    {"1024 x 768: day 13 in the middle", 512, 384, 1024, 768, 12},
    // 5 * 7679 does not fit 16 bits; the cell must still be the last.
    {"7680 wide: the last column", 7679, 4319, 7680, 4320, 24},
    {"7680 wide: x 6554 is column 4", 6554, 0, 7680, 4320, 4},
    {"left of the screen", -1, 0, 640, 480, NO_DAY},
    {"above the screen", 0, -1, 640, 480, NO_DAY},
    {"right of the screen", 640, 0, 640, 480, NO_DAY},
    {"below the screen", 0, 480, 640, 480, NO_DAY},
    {"far outside", -32768, 32767, 640, 480, NO_DAY},
};

TEST(DayGrid, PointsFallInTheirDaysCells) {
    for (const PointCase& c : kPoints)
        EXPECT_EQ(day_from_screen_point(c.x, c.y, c.width, c.height), c.day) << c.name;
}

TEST(DayGrid, EveryPixelOfA640By480ScreenHasOneOfThe25Days) {
    int count[25] = {};
    for (int16_t y = 0; y < 480; ++y)
        for (int16_t x = 0; x < 640; ++x) {
            int16_t day = day_from_screen_point(x, y, 640, 480);
            ASSERT_TRUE(day >= 0 && day < 25) << x << "," << y;
            ++count[day];
        }
    for (int day = 0; day < 25; ++day)
        EXPECT_EQ(count[day], 128 * 96) << day;
}

TEST(DayGrid, EachDaysCellHoldsItsPoints) {
    const int16_t sizes[][2] = {{640, 480}, {800, 600}, {1023, 767}};
    for (const auto& size : sizes) {
        const int16_t w = size[0], h = size[1];
        for (int16_t y = 0; y < h; ++y)
            for (int16_t x = 0; x < w; ++x) {
                const DayCell c = day_cell_of(day_from_screen_point(x, y, w, h), w, h);
                ASSERT_TRUE(x >= c.left && x < c.right && y >= c.top && y < c.bottom)
                    << x << "," << y << " on " << w << "x" << h;
            }
        EXPECT_EQ(day_cell_of(24, w, h).right, w);
        EXPECT_EQ(day_cell_of(24, w, h).bottom, h);
    }
}

TEST(DayGrid, AVerseIsItsFirstStringAndItsContinuation) {
    Session session;
    std::string kjv12, web12, kjv5, none_before, none_after;
    int none_length = -1;
    session.run_task([&] {
        HINSTANCE module = calendar_resources();
        char verse[VERSE_BUFFER], rest[VERSE_BUFFER];
        char first[VERSE_BUFFER], second[VERSE_BUFFER];
        load_day_verse(module, VERSE_BASE_KING_JAMES, 11, verse, rest);
        kjv12 = verse;
        LoadString(module, 611, first, sizeof first);
        LoadString(module, 636, second, sizeof second);
        EXPECT_EQ(kjv12, std::string(first) + second);
        EXPECT_GT(lstrlen(second), 0);
        load_day_verse(module, VERSE_BASE_WORLD_ENGLISH, 11, verse, rest);
        web12 = verse;
        LoadString(module, 711, first, sizeof first);
        EXPECT_EQ(web12, first); // string 736 is absent and adds nothing
        // No day beyond the grid reads a string of another day.
        none_length = load_day_verse(module, VERSE_BASE_KING_JAMES, 25, verse, rest);
        none_after = verse;
        load_day_verse(module, VERSE_BASE_KING_JAMES, NO_DAY, verse, rest);
        none_before = verse;
        return 0;
    });
    EXPECT_NE(kjv12.find("wrapped him in swaddling clothes"), std::string::npos);
    EXPECT_NE(web12.find("wrapped him in bands of cloth"), std::string::npos);
    EXPECT_EQ(none_length, 0);
    EXPECT_EQ(none_after, "");
    EXPECT_EQ(none_before, "");
}

TEST(DayGrid, TwoLongPartsStayInsideTheVerseBuffer) {
    Session session;
    int length = 0;
    std::string tail;
    session.run_task([&] {
        // Guard bytes after the buffer show a write past its end.
        struct {
            char verse[VERSE_BUFFER];
            char guard[16];
        } out;
        std::memset(out.guard, 'G', sizeof out.guard);
        char rest[VERSE_BUFFER];
        length = load_day_verse(calendar_resources(), 900, 0, out.verse, rest);
        tail = std::string(out.verse + 1018);
        EXPECT_EQ(std::string(out.guard, sizeof out.guard), std::string(16, 'G'));
        return 0;
    });
    EXPECT_EQ(length, VERSE_BUFFER - 1);
    EXPECT_EQ(tail, "aaaab"); // the 1022 of the first part, then what fits of the rest
}

TEST(DayGrid, TheCaptionIsTheDateIn1995) {
    char caption[CAPTION_BUFFER];
    format_day_caption(0, caption);
    EXPECT_STREQ(caption, "December 1, 1995");
    format_day_caption(24, caption);
    EXPECT_STREQ(caption, "December 25, 1995");
}

} // namespace
