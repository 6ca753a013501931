// Menu bars: the bar in the non-client area and its rows, the messages of
// opening, moving through and choosing by mouse and by keys, the system menu
// reached from the bar, WM_MENUCHAR, and accelerators of a window with a bar.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "owner_windows.h"
#include "popup_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"
#include "win16/message_params.h"
#include "win16/user.h"
#include "win16/user_menus.h"

namespace {

using win16::testing::Expected;
using win16::testing::MessageRecorder;
using win16::testing::posted;
using win16::testing::Session;

constexpr UINT kOpen = 10, kSave = 11, kExit = 12, kCopy = 20, kDeep = 30, kAbout = 40;

constexpr MenuTemplateItem kFile[] = {
    {MF_STRING, kOpen, "&Open\tCtrl+O"},
    {MF_STRING | MF_GRAYED, kSave, "&Save\tCtrl+S"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, kExit, "E&xit"},
};
constexpr MenuTemplateItem kMore[] = {{MF_STRING, kDeep, "&Deep"}};
constexpr MenuTemplateItem kEdit[] = {
    {MF_STRING | MF_CHECKED, kCopy, "&Copy"},
    menu_popup("&More", kMore),
};
constexpr MenuTemplateItem kHelp[] = {{MF_STRING, kAbout, "&About"}};
constexpr MenuTemplateItem kTop[] = {
    menu_popup("&File", kFile),
    menu_popup("&Edit", kEdit),
    menu_popup("&Help", kHelp),
};
constexpr MenuTemplate kMenu = menu_template(kTop);

constexpr ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL, 'O', kOpen},
    {FVIRTKEY | FCONTROL, 'S', kSave},
    {FVIRTKEY | FCONTROL, 'P', 99}, // a command the menu does not hold
};
constexpr AcceleratorTable kAccelerators = accelerator_table(kKeys);

std::vector<WPARAM> g_commands;
std::vector<WPARAM> g_syscommands;
LRESULT g_menuchar_answer = 0;

LRESULT CALLBACK bar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        g_commands.push_back(wParam);
        return 0;
    case WM_MENUCHAR:
        return g_menuchar_answer;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) != SC_MOUSEMENU && (wParam & 0xFFF0) != SC_KEYMENU) {
            g_syscommands.push_back(wParam);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

constexpr int kLeft = 100, kTopY = 80;

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        g_commands.clear();
        g_syscommands.clear();
        g_menuchar_answer = 0;
        task = s.start_client("bar", [this] {
            menu_tests::register_owner_class("BarWnd", bar_proc);
            menu = LoadMenuIndirect(&kMenu);
            hwnd = CreateWindow("BarWnd", "Carols", WS_OVERLAPPEDWINDOW | WS_VISIBLE, kLeft, kTopY,
                                400, 200, HWND(), menu, HINSTANCE(), nullptr);
            file = GetSubMenu(menu, 0);
            help = GetSubMenu(menu, 2);
            frame = GetSystemMetrics(SM_CXFRAME);
            row = GetSystemMetrics(SM_CYMENU);
            bar_top = kTopY + frame + GetSystemMetrics(SM_CYCAPTION) - 1;
        });
        ASSERT_TRUE(s.run_until_idle());
    }
    // Runs fn in the program's task.
    void in_task(std::function<void()> fn) { s.call_in(task, std::move(fn)); }
    int client_top() {
        POINT origin{0, 0};
        in_task([&] { ClientToScreen(hwnd, &origin); });
        return origin.y;
    }
    // A point on the bar's first row, `x` pixels in from its left end.
    POINT on_bar(int x) const {
        return POINT{static_cast<int16_t>(kLeft + frame + x),
                     static_cast<int16_t>(bar_top + row / 2)};
    }
    std::vector<RECT> popups() const { return menu_tests::visible_popups(s); }
    // The centre of item i of a popup whose items are all of one height
    // (the separator of File is half one).
    static POINT item(const RECT& r, int i, int rows) {
        const int h = (r.bottom - r.top - 4) / rows;
        return POINT{static_cast<int16_t>((r.left + r.right) / 2),
                     static_cast<int16_t>(r.top + 2 + h * i + h / 2)};
    }
    void keys(const std::vector<int>& vkeys) {
        for (int vk : vkeys) {
            if (vk > 0xFF) {
                s.key_with(VK_MENU, vk & 0xFF); // Alt with the key
            } else {
                s.key(vk);
            }
        }
    }

    Session s;
    HTASK task{};
    HWND hwnd{};
    HMENU menu{}, file{}, help{};
    int frame = 0;
    int row = 0;
    int bar_top = 0;
};

constexpr int alt(int vk) {
    return 0x100 | vk;
}

TEST_F(MenuBar, TakesItsRowsFromTheClientAreaAndWrapsWhenNarrow) {
    HMENU got{};
    in_task([&] { got = GetMenu(hwnd); });
    EXPECT_EQ(got, menu);
    EXPECT_EQ(client_top(), bar_top + row);
    struct Case {
        const char* name;
        int x, y;
        int hit;
    };
    const Case cases[] = {
        {"on a title", kLeft + frame + 5, bar_top + 3, HTMENU},
        {"right of the titles", kLeft + 390, bar_top + row / 2, HTMENU},
        {"on the caption", kLeft + 200, kTopY + frame + 3, HTCAPTION},
        {"in the client area", kLeft + 200, bar_top + row + 2, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LRESULT hit = 0;
        in_task([&] { hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)); });
        EXPECT_EQ(hit, c.hit);
    }
    // The caption keeps its height, its line right above the bar; the
    // bar's line under it, in the frame's colour; its face the menu's.
    EXPECT_EQ(s.pixel(kLeft + 300, bar_top - 1), 0x000000u);
    EXPECT_EQ(s.pixel(kLeft + 300, bar_top - 2), 0x000080u);
    EXPECT_EQ(s.pixel(kLeft + 300, bar_top + row - 1), 0x000000u);
    EXPECT_EQ(s.pixel(kLeft + 300, bar_top + 2), 0xFFFFFFu);

    // Too narrow for two titles side by side: a row for each.
    RECT client{};
    in_task([&] {
        SetWindowPos(hwnd, HWND(), 0, 0, 2 * frame + 40, 200, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(hwnd, &client);
    });
    EXPECT_EQ(client_top(), bar_top + 3 * row);
    EXPECT_EQ(client.bottom, kTopY + 200 - frame - (bar_top + 3 * row));

    // Without a menu the client area starts under the caption; a child
    // window takes none.
    BOOL removed = FALSE, restored = FALSE, on_child = TRUE;
    int without = 0;
    in_task([&] {
        removed = SetMenu(hwnd, HMENU());
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        without = origin.y;
        restored = SetMenu(hwnd, menu);
        HWND child = CreateWindow("BarWnd", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hwnd, HMENU(7),
                                  HINSTANCE(), nullptr);
        on_child = SetMenu(child, menu);
    });
    EXPECT_TRUE(removed);
    EXPECT_EQ(without, bar_top);
    EXPECT_TRUE(restored);
    EXPECT_EQ(client_top(), bar_top + 3 * row);
    EXPECT_FALSE(on_child);
}

TEST_F(MenuBar, AHelpTitleStandsAtTheRightEnd) {
    in_task([&] {
        ModifyMenu(menu, 2, MF_BYPOSITION | MF_POPUP | MF_HELP, static_cast<UINT>(help), "&Help");
        DrawMenuBar(hwnd);
    });
    // The right end of the bar is Help's: a click there opens it.
    const POINT right = on_bar(400 - 2 * frame - 4);
    s.click(right.x, right.y);
    const auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_GT(rects[0].left, kLeft + 200);
    keys({VK_DOWN, VK_RETURN}); // About, its only item
    EXPECT_EQ(g_commands, std::vector<WPARAM>{kAbout});
}

TEST_F(MenuBar, MouseOpensATitleAndChoosesAnItem) {
    MessageRecorder rec({"BarWnd"});
    rec.ignore({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_NCHITTEST, WM_GETTEXT, WM_SETCURSOR,
                WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_MOUSEACTIVATE, WM_NCLBUTTONUP, WM_LBUTTONUP,
                WM_CANCELMODE});
    const POINT title = on_bar(8);
    s.click(title.x, title.y);
    auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    // Under its title, its top line on the line under the bar.
    EXPECT_EQ(rects[0].left, kLeft + frame);
    EXPECT_EQ(rects[0].top, bar_top + row - 1);
    // The title is drawn highlighted while its menu is open.
    EXPECT_EQ(s.pixel(kLeft + frame + 1, bar_top + 1), 0x000080u);

    const POINT open = item(rects[0], 0, 4);
    s.move(open.x, open.y);
    s.click(open.x, open.y);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(s.pixel(kLeft + frame + 1, bar_top + 1), 0xFFFFFFu);
    const auto bar = static_cast<WPARAM>(menu);
    const auto popup = static_cast<WPARAM>(file);
    EXPECT_TRUE(rec.matches({
        {WM_NCLBUTTONDOWN, HTMENU},
        {WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, MAKELPARAM(title.x, title.y)},
        {WM_INITMENU, bar, 0},
        {WM_MENUSELECT, popup, MAKELPARAM(MF_POPUP | MF_MOUSESELECT, menu.value)},
        {WM_INITMENUPOPUP, popup, MAKELPARAM(0, FALSE)},
        {WM_MENUSELECT, kOpen, MAKELPARAM(MF_MOUSESELECT, file.value)},
        {WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)},
        posted(WM_COMMAND),
    }));
    EXPECT_EQ(g_commands, std::vector<WPARAM>{kOpen});
}

TEST_F(MenuBar, MouseMovesBetweenTitlesAndASecondPressCloses) {
    const POINT file_title = on_bar(8);
    s.click(file_title.x, file_title.y);
    ASSERT_EQ(popups().size(), 1u);
    const int file_left = popups()[0].left;
    // Along the bar the open menu follows the pointer.
    for (int x = 8; x < 140 && popups().size() == 1 && popups()[0].left == file_left; x += 4) {
        const POINT p = on_bar(x);
        s.move(p.x, p.y);
    }
    auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_GT(rects[0].left, file_left);
    // A press on the open title closes the menu with no command.
    const POINT p = on_bar(rects[0].left - kLeft - frame + 4);
    s.click(p.x, p.y);
    EXPECT_TRUE(popups().empty());
    // A click on Edit, then in the client area: cancelled.
    s.click(p.x, p.y);
    EXPECT_EQ(popups().size(), 1u);
    s.click(kLeft + 200, bar_top + row + 100);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(MenuBar, AltWithAMnemonicOpensItsMenuAndKeysChoose) {
    MessageRecorder rec({"BarWnd"});
    rec.ignore({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_GETTEXT, WM_CANCELMODE});
    s.key_with(VK_MENU, 'F');
    ASSERT_EQ(popups().size(), 1u);
    keys({VK_DOWN, VK_DOWN, VK_RETURN}); // Save (greyed, but highlighted), Exit past the line
    const LPARAM alt_down = static_cast<LPARAM>(static_cast<LONG>(0x20000001u));
    const auto bar = static_cast<WPARAM>(menu);
    const auto popup = static_cast<WPARAM>(file);
    EXPECT_TRUE(rec.matches({
        {WM_SYSKEYDOWN, VK_MENU, alt_down},
        {WM_SYSKEYDOWN, 'F', alt_down},
        {WM_SYSCHAR, 'f', alt_down},
        {WM_SYSCOMMAND, SC_KEYMENU, 'f'},
        {WM_INITMENU, bar, 0},
        {WM_MENUSELECT, popup, MAKELPARAM(MF_POPUP, menu.value)},
        {WM_INITMENUPOPUP, popup, MAKELPARAM(0, FALSE)},
        {WM_MENUSELECT, kOpen, MAKELPARAM(0, file.value)},
        {WM_MENUSELECT, kSave, MAKELPARAM(MF_GRAYED, file.value)},
        {WM_MENUSELECT, kExit, MAKELPARAM(0, file.value)},
        {WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)},
        posted(WM_COMMAND),
        // The loop took Enter's press; its release comes after.
        {WM_KEYUP, VK_RETURN},
    }));
    EXPECT_EQ(g_commands, std::vector<WPARAM>{kExit});
}

TEST_F(MenuBar, KeysMoveThroughTheBarItsMenusAndTheSystemMenu) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<WPARAM> commands;
        std::vector<WPARAM> syscommands = {};
    };
    const Case cases[] = {
        {"Alt alone, then Down drops File", {VK_MENU, VK_DOWN, VK_RETURN}, {kOpen}},
        {"F10, Right to Edit, Enter drops it", {VK_F10, VK_RIGHT, VK_RETURN, VK_RETURN}, {kCopy}},
        {"Right from an item goes to the next menu",
         {alt('F'), VK_RIGHT, VK_RIGHT, VK_RETURN},
         {kAbout}},
        {"Right into a submenu", {alt('E'), VK_DOWN, VK_RIGHT, VK_RETURN}, {kDeep}},
        {"Left out of a submenu",
         {alt('E'), VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN},
         {kCopy}},
        {"Escape closes the menu onto its title",
         {alt('H'), VK_ESCAPE, VK_DOWN, VK_RETURN},
         {kAbout}},
        {"a second Escape leaves the bar", {alt('H'), VK_ESCAPE, VK_ESCAPE, VK_DOWN}, {}},
        {"Alt leaves the bar", {alt('F'), VK_MENU}, {}},
        {"Enter on a greyed item chooses nothing", {alt('F'), VK_DOWN, VK_RETURN}, {}},
        {"a mnemonic in the open menu", {alt('E'), 'M', 'D'}, {kDeep}},
        {"Left from the first title: the system menu",
         {alt('F'), VK_LEFT, VK_UP, VK_RETURN},
         {},
         {SC_CLOSE}},
        {"Right from the system menu: back to File", {alt(' '), VK_RIGHT, VK_RETURN}, {kOpen}},
        {"Left from the system menu: the last title", {alt(' '), VK_LEFT, VK_RETURN}, {kAbout}},
        {"Right from the last title: the system menu", {alt('H'), VK_RIGHT, VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        g_syscommands.clear();
        keys(c.keys);
        EXPECT_EQ(g_commands, c.commands);
        EXPECT_EQ(g_syscommands, c.syscommands);
        // Whatever is left open closes, and the window is out of its menus.
        keys({VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
        EXPECT_TRUE(popups().empty());
    }
}

TEST_F(MenuBar, ALetterThatNamesNothingAsksTheWindow) {
    MessageRecorder rec({"BarWnd"});
    rec.ignore({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_GETTEXT, WM_CANCELMODE, WM_SYSKEYDOWN,
                WM_SYSCHAR, WM_MENUSELECT, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYUP, WM_INITMENUPOPUP,
                WM_CHAR});
    // On the bar the answer 0 leaves the key unused.
    s.key_with(VK_MENU, 'Q');
    EXPECT_TRUE(popups().empty());
    // The window names Help, by position, to be chosen.
    g_menuchar_answer = win16::menuchar_result(win16::MENUCHAR_EXECUTE, 2);
    s.key_with(VK_MENU, 'Z');
    ASSERT_EQ(popups().size(), 1u);
    // In the open popup the question names the popup.
    g_menuchar_answer = win16::menuchar_result(win16::MENUCHAR_CLOSE, 0);
    s.key('Y');
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(rec.matches({
        {WM_SYSCOMMAND, SC_KEYMENU, 'q'},
        {WM_INITMENU, static_cast<WPARAM>(menu)},
        {WM_MENUCHAR, 'q', MAKELPARAM(0, menu.value)},
        {WM_SYSCOMMAND, SC_KEYMENU, 'z'},
        {WM_INITMENU, static_cast<WPARAM>(menu)},
        {WM_MENUCHAR, 'z', MAKELPARAM(0, menu.value)},
        {WM_MENUCHAR, 'y', MAKELPARAM(MF_POPUP, help.value)},
    }));
    EXPECT_TRUE(g_commands.empty());
}

TEST_F(MenuBar, AcceleratorsUpdateTheMenuFirstAndStopAtAGreyedItem) {
    // A program of its own, whose loop translates its keys.
    HWND keyed{};
    s.start_task("keys", [&] {
        menu = LoadMenuIndirect(&kMenu);
        file = GetSubMenu(menu, 0);
        keyed = CreateWindow("BarWnd", "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 150,
                             HWND(), menu, HINSTANCE(), nullptr);
        menu_tests::run_with_accelerators(keyed, LoadAcceleratorsIndirect(&kAccelerators));
        return 0;
    });
    ASSERT_TRUE(s.run_until_idle());
    MessageRecorder rec({"BarWnd"});
    rec.ignore({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
    s.key_with(VK_CONTROL, 'O');
    s.key_with(VK_CONTROL, 'S');
    s.key_with(VK_CONTROL, 'P');
    const auto bar = static_cast<WPARAM>(menu);
    const auto popup = static_cast<WPARAM>(file);
    const LPARAM by_key = MAKELPARAM(0, 1);
    EXPECT_TRUE(rec.matches({
        {WM_INITMENU, bar, 0},
        {WM_INITMENUPOPUP, popup, MAKELPARAM(0, FALSE)},
        {WM_COMMAND, kOpen, by_key},
        {WM_INITMENU, bar, 0},
        {WM_INITMENUPOPUP, popup, MAKELPARAM(0, FALSE)},
        {WM_COMMAND, 99, by_key},
    }));
}

TEST_F(MenuBar, GoesWithItsWindow) {
    BOOL window = TRUE, bar = TRUE, popup = TRUE;
    in_task([&] {
        DestroyWindow(hwnd);
        window = IsWindow(hwnd);
        bar = IsMenu(menu);
        popup = IsMenu(file);
    });
    EXPECT_FALSE(window);
    EXPECT_FALSE(bar);
    EXPECT_FALSE(popup);
}

} // namespace
