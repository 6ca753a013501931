// TrackPopupMenu with the mouse and with keys, and TranslateAccelerator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../dialogs/screen_density.h"
#include "kernel/scheduler.h"
#include "owner_windows.h"
#include "popup_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"
#include "win16/user.h"

namespace {

using win16::testing::Session;
using win16::testing::WindowInfo;

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;
HMENU g_replacement; // when set, WM_INITMENUPOPUP of the top menu rebuilds "Sub"

LRESULT CALLBACK owner_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENU:
    case WM_COMMAND:
        g_seen.push_back({message, wParam, lParam});
        return 0;
    case WM_INITMENUPOPUP:
        g_seen.push_back({message, wParam, lParam});
        if (g_replacement && LOWORD(static_cast<DWORD>(lParam)) == 0 &&
            HIWORD(static_cast<DWORD>(lParam)) == 0 && GetMenuItemCount(HMENU(wParam)) == 4) {
            // The program rebuilds a submenu just before the menu opens.
            ModifyMenu(HMENU(wParam), 3, MF_BYPOSITION | MF_POPUP, static_cast<UINT>(g_replacement),
                       "&Sub");
            g_replacement = HMENU();
        }
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

constexpr MenuTemplateItem kSub[] = {{MF_STRING, 200, "&Delta"}};
constexpr MenuTemplateItem kItems[] = {
    {MF_STRING, 100, "&Alpha\tCtrl+A"},
    {MF_STRING | MF_GRAYED, 101, "&Beta"},
    {MF_STRING | MF_CHECKED, 102, "&Gamma"},
    menu_popup("&Sub", kSub),
};
constexpr MenuTemplate kMenu = menu_template(kItems);

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_replacement = HMENU();
    }
    // Opens the menu at (100, 100) in a task and waits in its loop.
    void open(bool replace = false, int x = 100, UINT flags = TPM_LEFTBUTTON) {
        s.start_task("menu", [&, replace, x, flags] {
            WNDCLASS wc{};
            wc.lpfnWndProc = owner_proc;
            wc.lpszClassName = "MenuOwner";
            RegisterClass(&wc);
            owner = CreateWindow("MenuOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(),
                                 HMENU(), HINSTANCE(), nullptr);
            menu = LoadMenuIndirect(&kMenu);
            if (replace) {
                g_replacement = CreatePopupMenu();
                AppendMenu(g_replacement, MF_STRING, 300, "&Epsilon");
            }
            TrackPopupMenu(menu, flags, x, 100, 0, owner, nullptr);
            done = true;
            MSG msg;
            while (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
                DispatchMessage(&msg);
            }
            return 0;
        });
        ASSERT_TRUE(s.run_until_idle());
    }
    std::vector<RECT> popups() const { return menu_tests::visible_popups(s); }
    // The centre of item i of a popup whose items are all of one height.
    static POINT item(const RECT& r, int i, int count) {
        const int h = (r.bottom - r.top - 4) / count;
        return POINT{static_cast<int16_t>((r.left + r.right) / 2),
                     static_cast<int16_t>(r.top + 2 + h * i + h / 2)};
    }
    std::vector<WPARAM> commands() const {
        std::vector<WPARAM> ids;
        for (const Seen& e : g_seen) {
            if (e.message == WM_COMMAND) {
                ids.push_back(e.wParam);
            }
        }
        return ids;
    }
    Session s;
    HWND owner;
    HMENU menu;
    bool done = false;
};

TEST_F(PopupMenu, OwnerIsToldFirstThenMouseChoosesThroughASubmenu) {
    open();
    ASSERT_GE(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_INITMENU));
    EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(menu));
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(menu));
    auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, 100);
    EXPECT_EQ(rects[0].top, 100);

    // A click on the greyed item does nothing; the menu stays.
    const POINT beta = item(rects[0], 1, 4);
    s.click(beta.x, beta.y);
    EXPECT_FALSE(done);
    // Hovering over "Sub" opens it, with WM_INITMENUPOPUP for it first.
    const POINT sub = item(rects[0], 3, 4);
    s.move(sub.x, sub.y);
    rects = popups();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(g_seen.back().message, static_cast<UINT>(WM_INITMENUPOPUP));
    EXPECT_EQ(LOWORD(static_cast<DWORD>(g_seen.back().lParam)), 3);
    const RECT& second = rects[0].left == 100 ? rects[1] : rects[0];
    const POINT delta = item(second, 0, 1);
    s.move(delta.x, delta.y);
    s.click(delta.x, delta.y);
    EXPECT_TRUE(done);
    EXPECT_EQ(commands(), std::vector<WPARAM>{200});
    EXPECT_TRUE(popups().empty());
}

TEST_F(PopupMenu, ASubmenuWithoutRoomOnTheRightOpensLeftOfItsParent) {
    // The menu's right edge 10 pixels from the screen's.
    open(false, 790, TPM_LEFTBUTTON | TPM_RIGHTALIGN);
    s.key(VK_UP); // Sub
    s.key(VK_RIGHT);
    const auto rects = popups();
    ASSERT_EQ(rects.size(), 2u);
    const RECT parent = rects[0].right == 790 ? rects[0] : rects[1];
    const RECT sub = rects[0].right == 790 ? rects[1] : rects[0];
    EXPECT_LE(sub.right, parent.left);
    EXPECT_GE(sub.left, 0);
    s.key(VK_ESCAPE);
    s.key(VK_ESCAPE);
    EXPECT_TRUE(done);
}

TEST_F(PopupMenu, CastsAShadowRightAndBelowThatGoesWithIt) {
    open();
    const auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    const RECT r = rects[0];
    const uint32_t shadow = 0x808080; // the button shadow colour
    const uint32_t beneath = s.pixel(700, r.top + 5);
    ASSERT_NE(beneath, shadow);
    struct Case {
        const char* name;
        int x, y;
        bool shaded;
    };
    const Case cases[] = {
        {"right of the popup", r.right, r.top + 5, true},
        {"right, two pixels out", r.right + 1, r.bottom, true},
        {"below the popup", r.left + 5, r.bottom + 1, true},
        {"beside the top right corner", r.right, r.top, false},
        {"below the bottom left corner", r.left, r.bottom, false},
        {"three pixels out", r.right + 2, r.top + 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.pixel(c.x, c.y) == shadow, c.shaded);
    }
    s.key(VK_ESCAPE);
    EXPECT_TRUE(popups().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", closed");
        EXPECT_EQ(s.pixel(c.x, c.y), s.pixel(700, c.y));
    }
}

// The check mark grows with the text on a large-font screen: 8 pixels wide
// at 96 dpi, 10 at 120.
class CheckMark : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(CheckMark, GrowsWithTheScreenDensity) {
    const auto [dpi, width] = GetParam();
    const std::filesystem::path windir = dialog_tests::use_density(dpi);
    Session s;
    s.start_task("menu", [&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "MarkOwner";
        wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_WINDOW + 1));
        RegisterClass(&wc);
        HWND owner = CreateWindow("MarkOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(),
                                  HMENU(), HINSTANCE(), nullptr);
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING | MF_CHECKED, 1, "Checked");
        TrackPopupMenu(menu, TPM_LEFTBUTTON, 100, 100, 0, owner, nullptr);
        DestroyMenu(menu);
        return 0;
    });
    ASSERT_TRUE(s.run_until_idle());
    const auto rects = menu_tests::visible_popups(s);
    ASSERT_EQ(rects.size(), 1u);
    const RECT r = rects[0];
    // The dark columns of the item, inside the outline: the first run of
    // them (up to a gap of two columns) is the mark, the label follows.
    std::vector<bool> dark;
    for (int x = r.left + 1; x < r.right - 1; ++x) {
        bool any = false;
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            any = any || s.pixel(x, y) == 0x000000;
        }
        dark.push_back(any);
    }
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(dark.size()); ++i) {
        if (!dark[i]) {
            if (first >= 0 && i - last > 2) {
                break;
            }
            continue;
        }
        first = first < 0 ? i : first;
        last = i;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(last - first + 1, width);
    s.key(VK_ESCAPE);
    std::filesystem::remove_all(windir);
}

INSTANTIATE_TEST_SUITE_P(Densities, CheckMark,
                         ::testing::Values(std::make_pair("96", 8), std::make_pair("120", 10)));

TEST_F(PopupMenu, KeysMoveChooseAndSkipGreyedItems) {
    open();
    s.key(VK_DOWN); // Alpha
    s.key(VK_DOWN); // Beta (greyed, but it can be highlighted)
    s.key(VK_DOWN); // Gamma
    s.key(VK_RETURN);
    EXPECT_TRUE(done);
    EXPECT_EQ(commands(), std::vector<WPARAM>{102});
}

TEST_F(PopupMenu, EnterOnAGreyedItemClosesWithoutACommand) {
    open();
    s.key(VK_DOWN);
    s.key(VK_DOWN);
    s.key(VK_RETURN);
    EXPECT_TRUE(done);
    EXPECT_TRUE(commands().empty());
}

TEST_F(PopupMenu, MnemonicsOpenSubmenusAndChoose) {
    open();
    s.key('B'); // greyed: nothing happens
    EXPECT_FALSE(done);
    s.key('S');
    EXPECT_EQ(popups().size(), 2u);
    s.key(VK_ESCAPE); // closes the submenu only
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_FALSE(done);
    s.key('S');
    s.key('D');
    EXPECT_TRUE(done);
    EXPECT_EQ(commands(), std::vector<WPARAM>{200});
}

TEST_F(PopupMenu, EscapeAndOutsideClicksCancel) {
    open();
    s.key(VK_ESCAPE);
    EXPECT_TRUE(done);
    done = false;
    open();
    s.click(700, 500);
    EXPECT_TRUE(done);
    EXPECT_TRUE(commands().empty());
}

TEST_F(PopupMenu, ASubmenuReplacedBeforeOpeningIsTheOneShown) {
    open(true);
    const auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    s.key(VK_UP); // wraps to Sub
    s.key(VK_RIGHT);
    s.key(VK_RETURN);
    EXPECT_TRUE(done);
    EXPECT_EQ(commands(), std::vector<WPARAM>{300});
}

// ---- accelerators ----------------------------------------------------------

std::vector<std::pair<WPARAM, LPARAM>> g_commands;

LRESULT CALLBACK accel_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        g_commands.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(Accelerators, TranslateSendsTheCommandEvenWhenItsItemIsGreyed) {
    static constexpr ACCEL kTable[] = {
        {FVIRTKEY, VK_F1, 1825},
        {FVIRTKEY | FCONTROL, 'M', 1287},
        {FVIRTKEY | FCONTROL, 'P', 1288},
    };
    static constexpr AcceleratorTable kAccel = accelerator_table(kTable);
    Session s;
    s.start_task("program", [&] {
        menu_tests::register_owner_class("AccelOwner", accel_proc);
        HWND hwnd = CreateWindow("AccelOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND(),
                                 HMENU(), HINSTANCE(), nullptr);
        SetFocus(hwnd);
        HMENU popup = CreatePopupMenu();
        AppendMenu(popup, MF_STRING | MF_GRAYED, 1287, "&Mute / Panic Button\tCtrl+M");
        menu_tests::run_with_accelerators(hwnd, LoadAcceleratorsIndirect(&kAccel));
        return 0;
    });
    ASSERT_TRUE(s.run_until_idle());
    s.key_with(VK_CONTROL, 'M');
    s.key(VK_F1);
    s.key('P'); // without Ctrl: a plain character, no command
    s.key_with(VK_CONTROL, 'P');
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {1287, MAKELPARAM(0, 1)}, {1825, MAKELPARAM(0, 1)}, {1288, MAKELPARAM(0, 1)}};
    EXPECT_EQ(g_commands, expected);
}

} // namespace
