// The About box: the version line, the fanfare and its lock, the self-closing
// box, the large-font template and the margin under its last line.
#include "pictures_session.h"

#include "framework/engine/core.h"
#include "framework/engine/player.h"
#include "framework/pictures/about.h"
#include "framework/pictures/pictures.h"

#include "testing/harness.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using namespace pictures_test;

TEST(VersionText, FourDigitsWithAPoint) {
    const struct {
        int16_t version;
        const char* text;
    } cases[] = {{2200, "2.2"}, {1000, "1.0"}, {1230, "1.23"},  {1234, "1.234"},  {29, "0.029"},
                 {0, "0.0"},    {7, "0.007"},  {9999, "9.999"}, {12345, "1.234"}, {300, "0.3"}};
    for (const auto& c : cases) {
        char buffer[16];
        EXPECT_STREQ(WTOV(c.version, buffer), c.text) << c.version;
    }
}

TEST_F(AboutBox, WaitsForTheFanfareWithTheFrameworkLocked) {
    block->portsOpen = 1;
    block->playing = 1;
    open(ABOUT_DIALOG);
    std::optional<WindowInfo> ok = control("Wait...");
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->enabled);
    ASSERT_TRUE(control("Version 2.2"));
    ASSERT_TRUE(control("1995 General MIDI Yuledays"));
    FixtureCalls* calls = FIXTURECALLS();
    EXPECT_EQ(calls->pauses, 1); // the song that played stops for the fanfare
    EXPECT_EQ(calls->plays, 1);
    EXPECT_EQ(calls->lastFanfare, 1);
    EXPECT_EQ(calls->lastPort, 3);
    EXPECT_EQ(block->locked, 1);
    EXPECT_EQ(block->hwndAboutOk, ok->hwnd);
    EXPECT_EQ(shown.app.hwndActive, dialog);
    // Four seconds on, a box the user opened stays.
    s.advance(4500);
    EXPECT_TRUE(s.find("", "About"));

    // The end of the fanfare, as the framework's MIDI window reports it.
    s.call_in(client, [this] {
        ENABLEABOUT(&block->hwndAboutOk);
        LOCKTHEDLL(block, 0);
    });
    ok = control("&OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->enabled);
    EXPECT_FALSE(block->hwndAboutOk);
    HWND focus{};
    s.call_in(client, [&] { focus = GetFocus(); });
    EXPECT_EQ(focus, ok->hwnd);
    s.key(VK_RETURN);
    s.run_until_idle();
    EXPECT_FALSE(s.find("", "About"));
    EXPECT_EQ(shown.result, 1); // the close timer's id
    EXPECT_EQ(shown.app.hwndActive, main);
}

TEST_F(AboutBox, NoPortsMeansNoFanfare) {
    block->portsOpen = 0;
    open(ABOUT_DIALOG);
    std::optional<WindowInfo> ok = control("&OK");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->enabled);
    EXPECT_EQ(FIXTURECALLS()->plays, 0);
    EXPECT_EQ(block->locked, 0);
}

TEST_F(AboutBox, ShownWithoutAskingItClosesAfterFourSeconds) {
    block->portsOpen = 1;
    shown.creation = 0;
    open(ABOUT_DIALOG);
    EXPECT_EQ(FIXTURECALLS()->plays, 0);
    s.advance(3900);
    EXPECT_TRUE(s.find("", "About"));
    s.advance(200);
    s.run_until_idle();
    EXPECT_FALSE(s.find("", "About"));
    EXPECT_EQ(shown.result, 1);
}

TEST_F(AboutBox, BetaVersionLineAndFonts) {
    shown.beta = 1;
    open(ABOUT_DIALOG);
    ASSERT_TRUE(control("Beta Test -- Version 2.2"));
    EXPECT_EQ(font_height(ABOUT_NAME), -24);
    EXPECT_EQ(font_height(ABOUT_COPYRIGHT), -10);
}

TEST_F(AboutBox, LargeFontsUseTheSmallerTemplate) {
    s.call_in(client, [] { WriteProfileString("Desktop", "LogPixels", "120"); });
    open(ABOUT_DIALOG_LARGE);
    // The texts begin below the picture (2 pixels from the top, 320 high)
    // whatever this screen's dialog units come to.
    int name_top = 0;
    s.call_in(client, [&] {
        RECT r;
        GetWindowRect(GetDlgItem(dialog, ABOUT_NAME), &r);
        POINT p{r.left, r.top};
        ScreenToClient(dialog, &p);
        name_top = p.y;
    });
    EXPECT_GE(name_top, 2 + 320);
    EXPECT_EQ(font_height(ABOUT_NAME), -30);
    EXPECT_EQ(font_height(ABOUT_COPYRIGHT), -13);
    EXPECT_EQ(font_height(ABOUT_CREDIT), -13);
}

// On either template and density the lowest line (the credit) keeps a
// margin of four dialog units above the frame.
TEST_F(AboutBox, TheLastLineKeepsAMarginAboveTheFrame) {
    for (const auto& [density, id] :
         {std::pair{"96", ABOUT_DIALOG}, std::pair{"120", ABOUT_DIALOG_LARGE}}) {
        const char* const dpi = density;
        SCOPED_TRACE(dpi);
        s.call_in(client, [&] { WriteProfileString("Desktop", "LogPixels", dpi); });
        open(id);
        int lowest = 0, bottom = 0, margin = 0;
        s.call_in(client, [&] {
            RECT client_area;
            GetClientRect(dialog, &client_area);
            bottom = client_area.bottom;
            for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                RECT r;
                GetWindowRect(c, &r);
                POINT p{r.left, r.bottom};
                ScreenToClient(dialog, &p);
                lowest = std::max<int>(lowest, p.y);
            }
            RECT units{0, 0, 0, 4};
            MapDialogRect(dialog, &units);
            margin = units.bottom;
        });
        EXPECT_GE(bottom - lowest, margin) << "lowest line ends at " << lowest << " of " << bottom;
        s.advance(6000);
        s.key(VK_RETURN);
        s.run_until_idle();
        ASSERT_FALSE(s.find("", "About"));
    }
}

} // namespace
