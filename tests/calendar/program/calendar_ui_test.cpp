// The calendar's menu, keys and welcome dialog as the platform loads them.
#include "calendar/calendar_ids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources.h"
#include "testing/harness.h"
#include "testing/temp_dir.h"
#include "tests/support/screenshots.h"
#include "win16/gdi.h"
#include "win16/user_dialogs.h"
#include "win16/user_menus.h"

namespace {

using win16::testing::Session;
using win16::testing::WindowInfo;

// A menu as text: one line per item, "id text", submenus indented.
void describe(HMENU menu, const std::string& indent, std::vector<std::string>& out) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        GetMenuString(menu, i, text, sizeof text, MF_BYPOSITION);
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        if (HMENU sub = GetSubMenu(menu, i)) {
            out.push_back(indent + "popup " + text);
            describe(sub, indent + "  ", out);
        } else if (state & MF_SEPARATOR) {
            out.push_back(indent + "separator");
        } else {
            out.push_back(indent + std::to_string(GetMenuItemID(menu, i)) + " " + text +
                          ((state & (MF_GRAYED | MF_CHECKED)) ? " (state)" : ""));
        }
    }
}

TEST(CalendarMenu, HoldsEveryItemInItsPlace) {
    Session session;
    std::vector<std::string> items;
    session.run_task([&] {
        HMENU menu = LoadMenu(calendar_resources(), CALENDAR_MENU);
        EXPECT_TRUE(menu);
        EXPECT_EQ(GetMenuItemCount(menu), 1);
        describe(menu, "", items);
        DestroyMenu(menu);
        return 0;
    });
    const std::vector<std::string> expected = {
        "popup ",
        "  popup &Setup",
        "    1744 Select Carol Port",
        "    1727 Sequence MIDI Output Ports...",
        "    1730 Use Christmas &Colors\tCtrl+C",
        "  1288 &Play Album\tCtrl+P",
        "  1760 Sing &Along\tCtrl+S",
        "  1287 &Mute / Panic Button\tCtrl+M",
        "  popup &Help",
        "    1825 &Contents...\tF1",
        "    1826 &Search for Help on...",
        "    1829 &How to Use Help",
        "    separator",
        "    1830 &About Yuledays...",
        "  1229 E&xit\tAlt+F4",
    };
    EXPECT_EQ(items, expected);
}

TEST(CalendarMenu, KeysSendTheirCommands) {
    Session session;
    std::vector<ACCEL> keys;
    session.run_task([&] {
        HINSTANCE module = calendar_resources();
        EXPECT_TRUE(LoadAccelerators(module, MAKEINTRESOURCE(ACCELERATORS_CALENDAR)));
        HRSRC res = FindResource(module, MAKEINTRESOURCE(ACCELERATORS_CALENDAR), RT_ACCELERATOR);
        auto* table = static_cast<const AcceleratorTable*>(LockResource(LoadResource(module, res)));
        if (table)
            keys.assign(table->entries, table->entries + table->count);
        return 0;
    });
    ASSERT_EQ(keys.size(), 5u);
    struct Key {
        BYTE flags;
        WORD key, command;
    };
    const Key expected[] = {{FVIRTKEY, VK_F1, CMD_HELP_CONTENTS},
                            {FVIRTKEY | FCONTROL, 'M', CMD_PANIC},
                            {FVIRTKEY | FCONTROL, 'P', CMD_PLAY_ALBUM},
                            {FVIRTKEY | FCONTROL, 'C', CMD_CHRISTMAS_COLORS},
                            {FVIRTKEY | FCONTROL, 'S', CMD_SING_ALONG}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].fVirt, expected[i].flags) << i;
        EXPECT_EQ(keys[i].key, expected[i].key) << i;
        EXPECT_EQ(keys[i].cmd, expected[i].command) << i;
    }
}

BOOL CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

// At 96 and at 120 dots per inch (large fonts), each session with a
// Windows directory of its own whose WIN.INI says which.
class CalendarWelcome : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const std::string dir = scratch.path().string();
        std::ofstream(dir + "/WIN.INI") << "[Desktop]\nLogPixels=" << GetParam() << "\n";
        setenv("ZYM_WINDIR", dir.c_str(), 1);
    }
    void TearDown() override { unsetenv("ZYM_WINDIR"); }

    win16::testing::TempDir scratch{"yulecal-welcome-"};
};

TEST_P(CalendarWelcome, TheDialogsControlsAndTheirTextsFit) {
    Session session;
    HWND dialog{};
    struct Control {
        int id;
        std::string text;
        RECT rect;
        int text_width;
        bool on_top; // what a click at its centre reaches
    };
    std::vector<Control> controls;
    RECT client_area{};
    RECT buttons{}; // the two buttons together, in the dialog's client area
    // A client task keeps the dialog open for the screenshot.
    HTASK client = session.start_client("calendar");
    session.call_in(client, [&] {
        dialog = CreateDialog(calendar_resources(), MAKEINTRESOURCE(DIALOG_WELCOME), HWND(),
                              plain_dialog);
        EXPECT_TRUE(dialog);
        ShowWindow(dialog, SW_SHOW);
        GetClientRect(dialog, &client_area);
        RECT first{}, second{};
        GetWindowRect(GetDlgItem(dialog, WELCOME_WORLD_ENGLISH), &first);
        GetWindowRect(GetDlgItem(dialog, WELCOME_KING_JAMES), &second);
        buttons = {first.left, first.top, second.right, second.bottom};
        MapWindowPoints(HWND(), dialog, reinterpret_cast<POINT*>(&buttons), 2);
        for (int id : {WELCOME_WORLD_ENGLISH, WELCOME_KING_JAMES, WELCOME_THANKS}) {
            HWND c = GetDlgItem(dialog, id);
            EXPECT_TRUE(c) << id;
            Control info{id, "", {}, 0, false};
            char text[256] = "";
            GetWindowText(c, text, sizeof text);
            info.text = text;
            GetClientRect(c, &info.rect);
            HDC dc = GetDC(c);
            HFONT old = HFONT(SelectObject(dc, HFONT(SendMessage(c, WM_GETFONT, 0, 0))));
            info.text_width = LOWORD(GetTextExtent(dc, text, lstrlen(text)));
            SelectObject(dc, old);
            ReleaseDC(c, dc);
            POINT centre{int16_t(info.rect.right / 2), int16_t(info.rect.bottom / 2)};
            MapWindowPoints(c, dialog, &centre, 1);
            info.on_top = ChildWindowFromPoint(dialog, centre) == c;
            controls.push_back(info);
        }
    });
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].text, "&World English Bible");
    EXPECT_EQ(controls[1].text, "&King James");
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(controls[i].text_width, controls[i].rect.right - 4) << controls[i].text;
        // The thanks line's box overlaps the buttons; they stay above it.
        EXPECT_TRUE(controls[i].on_top) << controls[i].text;
    }
    // The two buttons stand in the middle of the dialog.
    EXPECT_LE(std::abs((buttons.left + buttons.right) - client_area.right), 4)
        << buttons.left << ".." << buttons.right << " of " << client_area.right;
    // The thanks line stays on its first two lines, above the buttons.
    EXPECT_LT(controls[2].text_width, 2 * controls[2].rect.right) << controls[2].text;
    EXPECT_TRUE(session.screenshot(
        screenshot_dir() + "/yulecal-welcome-" + std::to_string(GetParam()) + ".png", dialog));
}

INSTANTIATE_TEST_SUITE_P(Dpi, CalendarWelcome, ::testing::Values(96, 120));

} // namespace
