// The system menu: opened from the caption's box and with Alt+Space, its
// commands as WM_SYSCOMMAND carried out by DefWindowProc, greying for the
// window's state, and the program's own copy from GetSystemMenu.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "owner_windows.h"
#include "popup_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"
#include "win16/user.h"
#include "win16/user_dialogs.h"

namespace {

using win16::testing::Expected;
using win16::testing::MessageRecorder;
using win16::testing::Session;
using win16::testing::WindowInfo;

constexpr UINT kCommands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};

// What the window saw of its system menu as it opened.
struct Opened {
    HMENU menu;
    int count = -1;
    std::map<UINT, bool> enabled; // by command; absent when the item is not there
};

std::vector<Opened> g_opened;
std::vector<std::pair<WPARAM, LPARAM>> g_syscommands; // the menu's choices
bool g_keep_commands = false; // when set, the choices are recorded and not carried out
std::vector<UINT> g_select_flags;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENUPOPUP: {
        Opened o;
        o.menu = HMENU(static_cast<uint16_t>(wParam));
        o.count = GetMenuItemCount(o.menu);
        for (UINT id : kCommands) {
            const UINT state = GetMenuState(o.menu, id, MF_BYCOMMAND);
            if (state != static_cast<UINT>(-1)) {
                o.enabled[id] = (state & (MF_GRAYED | MF_DISABLED)) == 0;
            }
        }
        g_opened.push_back(o);
        return 0;
    }
    case WM_MENUSELECT:
        g_select_flags.push_back(LOWORD(static_cast<DWORD>(lParam)));
        return 0;
    case WM_SYSCOMMAND: {
        const UINT kind = wParam & 0xFFF0;
        if (kind != SC_MOUSEMENU && kind != SC_KEYMENU) {
            g_syscommands.emplace_back(wParam, lParam);
            if (g_keep_commands) {
                return 0;
            }
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

constexpr DWORD kOverlapped = WS_OVERLAPPEDWINDOW | WS_VISIBLE;

class SystemMenu : public ::testing::Test {
protected:
    void SetUp() override {
        g_opened.clear();
        g_syscommands.clear();
        g_select_flags.clear();
        g_keep_commands = false;
        task = s.start_client("sysmenu",
                              [] { menu_tests::register_owner_class("SysWnd", window_proc); });
    }
    // A window at (100, 80) of 300 x 200, and where its box is.
    void make(DWORD style = kOverlapped) {
        s.call_in(task, [&] {
            hwnd = CreateWindow("SysWnd", "Carols", style, 100, 80, 300, 200, HWND(), HMENU(),
                                HINSTANCE(), nullptr);
            const int f = (style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME)
                                                  : GetSystemMetrics(SM_CXDLGFRAME);
            const int caption = GetSystemMetrics(SM_CYCAPTION);
            box = POINT{static_cast<int16_t>(100 + f + caption / 2),
                        static_cast<int16_t>(80 + f + caption / 2)};
            RECT client{};
            GetClientRect(hwnd, &client);
            POINT origin{0, 0};
            ClientToScreen(hwnd, &origin);
            client_top = origin.y;
            box_left = 100 + f;
            box_face = POINT{static_cast<int16_t>(100 + f + 2), static_cast<int16_t>(80 + f + 2)};
        });
    }
    std::vector<RECT> popups() const { return menu_tests::visible_popups(s); }
    RECT window_rect() {
        RECT r{};
        s.call_in(task, [&] { GetWindowRect(hwnd, &r); });
        return r;
    }
    void keys(const std::vector<int>& vkeys) {
        for (int vk : vkeys) {
            s.key(vk);
        }
    }
    void alt_space() { s.key_with(VK_MENU, VK_SPACE); }

    Session s;
    HTASK task{};
    HWND hwnd{};
    POINT box{};
    int box_left = 0;
    POINT box_face{}; // a pixel of the box's face, off its bar
    int client_top = 0;
};

TEST_F(SystemMenu, ClickOnTheBoxOpensItUnderTheBoxAndCloseEndsTheWindow) {
    make();
    MessageRecorder rec({"SysWnd"});
    rec.ignore({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_NCHITTEST, WM_GETTEXT, WM_SETCURSOR,
                WM_MOUSEMOVE, WM_NCMOUSEMOVE, WM_MOUSEACTIVATE, WM_MENUSELECT, WM_WINDOWPOSCHANGING,
                WM_WINDOWPOSCHANGED, WM_NCACTIVATE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS,
                WM_SETFOCUS, WM_NCLBUTTONUP});
    s.click(box.x, box.y);
    auto rects = popups();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, box_left);
    EXPECT_EQ(rects[0].top, client_top);
    ASSERT_EQ(g_opened.size(), 1u);
    const WPARAM menu = static_cast<WPARAM>(g_opened[0].menu);

    // Close is the last item.
    const POINT close{static_cast<int16_t>((rects[0].left + rects[0].right) / 2),
                      static_cast<int16_t>(rects[0].bottom - 6)};
    s.move(close.x, close.y);
    s.click(close.x, close.y);
    EXPECT_TRUE(popups().empty());
    EXPECT_FALSE(s.is_window(hwnd));
    EXPECT_TRUE(rec.matches({
        {WM_NCLBUTTONDOWN, HTSYSMENU},
        {WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU},
        {WM_INITMENU, menu},
        {WM_INITMENUPOPUP, menu, MAKELPARAM(0, TRUE)},
        {WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(close.x, close.y)},
        {WM_CLOSE},
        {WM_DESTROY},
        {WM_NCDESTROY},
    }));
    ASSERT_FALSE(g_select_flags.empty());
    EXPECT_TRUE(g_select_flags.front() & MF_SYSMENU);
}

TEST_F(SystemMenu, AltSpaceOpensItWithTheFirstItemHighlighted) {
    make();
    MessageRecorder rec({"SysWnd"});
    rec.ignore({WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_GETTEXT, WM_MENUSELECT});
    alt_space();
    ASSERT_EQ(popups().size(), 1u);
    ASSERT_EQ(g_opened.size(), 1u);
    const WPARAM menu = static_cast<WPARAM>(g_opened[0].menu);
    const LPARAM alt = static_cast<LPARAM>(static_cast<LONG>(0x20000001u));
    EXPECT_TRUE(rec.matches({
        {WM_SYSKEYDOWN, VK_MENU, alt},
        {WM_SYSKEYDOWN, VK_SPACE, alt},
        {WM_SYSCHAR, ' ', alt},
        {WM_SYSCOMMAND, SC_KEYMENU, ' '},
        {WM_INITMENU, menu},
        {WM_INITMENUPOPUP, menu, MAKELPARAM(0, TRUE)},
    }));
    // Restore, Move, Size, Minimize, Maximize, (separator), Close.
    keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_FALSE(s.is_window(hwnd));
    const std::vector<std::pair<WPARAM, LPARAM>> chosen = {{SC_CLOSE, 0}};
    EXPECT_EQ(g_syscommands, chosen);
}

TEST_F(SystemMenu, KeysChooseCommandsOrNothing) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<WPARAM> commands;
    };
    const Case cases[] = {
        {"Enter on the first item, Restore, greyed", {VK_RETURN}, {}},
        {"Up wraps to Close", {VK_UP, VK_RETURN}, {SC_CLOSE}},
        {"down to Maximize", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {SC_MAXIMIZE}},
        // Greyed (there is nowhere to minimise to): the menu stays open.
        {"mnemonic of Minimize", {'N', VK_ESCAPE}, {}},
        {"mnemonic of Close", {'C'}, {SC_CLOSE}},
        {"Escape", {VK_ESCAPE}, {}},
    };
    make();
    g_keep_commands = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_syscommands.clear();
        alt_space();
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_EQ(s.pixel(box_face.x, box_face.y), 0x3F3F3Fu); // inverted while open
        keys(c.keys);
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(s.pixel(box_face.x, box_face.y), 0xC0C0C0u);
        std::vector<WPARAM> got;
        for (const auto& [id, where] : g_syscommands) {
            got.push_back(id);
        }
        EXPECT_EQ(got, c.commands);
    }
    EXPECT_TRUE(s.is_window(hwnd));
}

TEST_F(SystemMenu, ItemsAreGreyedForTheWindowsStyleAndState) {
    struct Case {
        const char* name;
        DWORD style;
        bool maximize;
        int count;
        std::map<UINT, bool> enabled;
    };
    const Case cases[] = {
        {"overlapped",
         kOverlapped,
         false,
         7,
         {{SC_RESTORE, false},
          {SC_MOVE, true},
          {SC_SIZE, true},
          {SC_MINIMIZE, false},
          {SC_MAXIMIZE, true},
          {SC_CLOSE, true}}},
        {"overlapped, maximised",
         kOverlapped,
         true,
         7,
         {{SC_RESTORE, true},
          {SC_MOVE, false},
          {SC_SIZE, false},
          {SC_MINIMIZE, false},
          {SC_MAXIMIZE, false},
          {SC_CLOSE, true}}},
        {"popup without a sizing frame or boxes",
         WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
         false,
         7,
         {{SC_RESTORE, false},
          {SC_MOVE, true},
          {SC_SIZE, false},
          {SC_MINIMIZE, false},
          {SC_MAXIMIZE, false},
          {SC_CLOSE, true}}},
        {"modal dialog frame: Move and Close only",
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
         false,
         3,
         {{SC_MOVE, true}, {SC_CLOSE, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_opened.clear();
        make(c.style);
        if (c.maximize) {
            s.call_in(task, [&] { ShowWindow(hwnd, SW_SHOWMAXIMIZED); });
        }
        alt_space();
        s.key(VK_ESCAPE);
        ASSERT_EQ(g_opened.size(), 1u);
        EXPECT_EQ(g_opened[0].count, c.count);
        EXPECT_EQ(g_opened[0].enabled, c.enabled);
        s.call_in(task, [&] { DestroyWindow(hwnd); });
    }
}

TEST_F(SystemMenu, TheProgramsChangesShowAndRevertRestoresTheStandardMenu) {
    make();
    HMENU copy{};
    s.call_in(task, [&] {
        copy = GetSystemMenu(hwnd, FALSE);
        EXPECT_EQ(GetSystemMenu(hwnd, FALSE), copy); // the same copy each time
        AppendMenu(copy, MF_SEPARATOR, 0, nullptr);
        AppendMenu(copy, MF_STRING, 0x0100, "&About Carols...");
        EnableMenuItem(copy, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    });
    ASSERT_TRUE(copy);
    g_keep_commands = true;
    alt_space();
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].menu, copy);
    EXPECT_EQ(g_opened[0].count, 9);
    EXPECT_FALSE(g_opened[0].enabled[SC_CLOSE]); // the program's greying stays
    s.key('A');
    const std::vector<std::pair<WPARAM, LPARAM>> about = {{0x0100, 0}};
    EXPECT_EQ(g_syscommands, about); // the program's own item, as a system command

    // With Close greyed, a double click on the box does not close either.
    g_keep_commands = false;
    s.double_click(box.x, box.y);
    EXPECT_TRUE(s.is_window(hwnd));
    EXPECT_TRUE(popups().empty());

    HMENU fresh{};
    s.call_in(task, [&] {
        EXPECT_FALSE(GetSystemMenu(hwnd, TRUE));
        EXPECT_FALSE(IsMenu(copy) && GetMenuItemCount(copy) == 9);
        fresh = GetSystemMenu(hwnd, FALSE);
        EXPECT_EQ(GetMenuItemCount(fresh), 7);
        EXPECT_EQ(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
        EXPECT_EQ(GetMenuItemID(fresh, 6), static_cast<UINT>(SC_CLOSE));
        char text[32] = {};
        GetMenuString(fresh, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, "&Close\tAlt+F4");
    });
    s.double_click(box.x, box.y);
    EXPECT_FALSE(s.is_window(hwnd));
    // The copy goes with its window.
    s.call_in(task, [&] { EXPECT_FALSE(IsMenu(fresh)); });
}

TEST_F(SystemMenu, WindowsWithoutOneHaveNone) {
    make(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    s.call_in(task, [&] { EXPECT_FALSE(GetSystemMenu(hwnd, FALSE)); });
    alt_space();
    s.click(box.x, box.y);
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(SystemMenu, MoveAndSizeFollowTheArrows) {
    struct Case {
        const char* name;
        std::vector<int> keys; // after Alt+Space
        RECT expected;         // from (100, 80, 400, 280)
    };
    const Case cases[] = {
        {"move, Enter keeps it",
         {'M', VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN},
         {116, 88, 416, 288}},
        {"move, Escape puts it back", {'M', VK_LEFT, VK_UP, VK_ESCAPE}, {100, 80, 400, 280}},
        {"move stops with the caption on the screen",
         {'M', VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP,
          VK_RETURN},
         {100, 0, 400, 200}},
        // The first arrow on each axis picks the edge, the next ones move it.
        {"size the right and bottom edges",
         {'S', VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN},
         {100, 80, 416, 288}},
        {"size the left edge, Escape", {'S', VK_LEFT, VK_LEFT, VK_ESCAPE}, {100, 80, 400, 280}},
    };
    make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.call_in(task, [&] { MoveWindow(hwnd, 100, 80, 300, 200, TRUE); });
        alt_space();
        keys(c.keys);
        const RECT r = window_rect();
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        // The loop is over: keys reach the window again.
        alt_space();
        EXPECT_EQ(popups().size(), 1u);
        s.key(VK_ESCAPE);
    }
}

TEST_F(SystemMenu, MaximizeAndRestoreFromTheMenu) {
    make();
    alt_space();
    s.key('X');
    s.call_in(task, [&] { EXPECT_TRUE(IsZoomed(hwnd)); });
    alt_space();
    s.key('R');
    s.call_in(task, [&] { EXPECT_FALSE(IsZoomed(hwnd)); });
    const RECT r = window_rect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
}

TEST_F(SystemMenu, TheMaximizeBoxAndACaptionDoubleClickMaximizeAndRestore) {
    make();
    // The box at the caption's right end; a window without WS_MAXIMIZEBOX
    // has none, and no window has a minimise box.
    auto max_box = [&] {
        POINT p{};
        s.call_in(task, [&] {
            RECT r{};
            GetWindowRect(hwnd, &r);
            const int f = GetSystemMetrics(SM_CXFRAME);
            const int caption = GetSystemMetrics(SM_CYCAPTION);
            p = POINT{static_cast<int16_t>(r.right - f - caption / 2),
                      static_cast<int16_t>(r.top + f + caption / 2)};
        });
        return p;
    };
    auto hit = [&](HWND w, POINT p) {
        LRESULT h = 0;
        s.call_in(task, [&] { h = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)); });
        return h;
    };
    auto zoomed = [&] {
        BOOL z = FALSE;
        s.call_in(task, [&] { z = IsZoomed(hwnd); });
        return z != FALSE;
    };
    const POINT at = max_box();
    EXPECT_EQ(hit(hwnd, at), HTMAXBUTTON);
    EXPECT_EQ(hit(hwnd, POINT{static_cast<int16_t>(at.x - 30), at.y}), HTCAPTION);

    // Pressed and released off the box: nothing.
    s.press(at.x, at.y);
    s.move(at.x - 60, at.y);
    s.release(at.x - 60, at.y);
    EXPECT_FALSE(zoomed());
    s.click(at.x, at.y);
    EXPECT_TRUE(zoomed());
    const RECT full = window_rect();
    EXPECT_LE(full.left, 0);
    EXPECT_GE(full.right, 800);
    s.click(max_box().x, max_box().y); // now the restore box
    EXPECT_FALSE(zoomed());
    EXPECT_EQ(window_rect().left, 100);

    const POINT middle{static_cast<int16_t>(at.x - 100), at.y};
    s.double_click(middle.x, middle.y);
    EXPECT_TRUE(zoomed());
    s.double_click(middle.x, 10);
    EXPECT_FALSE(zoomed());
    EXPECT_EQ(window_rect().top, 80);

    // Minimising has nowhere to go: the window stays as it is.
    s.call_in(task, [&] {
        ShowWindow(hwnd, SW_MINIMIZE);
        EXPECT_FALSE(IsIconic(hwnd));
        EXPECT_TRUE(IsWindowVisible(hwnd));
    });
    EXPECT_EQ(window_rect().left, 100);

    HWND plain{};
    s.call_in(task, [&] {
        plain =
            CreateWindow("SysWnd", "Plain", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                         100, 300, 300, 100, HWND(), HMENU(), HINSTANCE(), nullptr);
    });
    const int f = 4, caption = 20; // a dialog frame and caption at 96 dpi
    EXPECT_EQ(hit(plain, POINT{static_cast<int16_t>(400 - f - caption / 2),
                               static_cast<int16_t>(300 + f + caption / 2)}),
              HTCAPTION);
}

std::vector<WPARAM> g_dialog_commands;

BOOL CALLBACK dialog_proc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) {
        g_dialog_commands.push_back(wParam);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

TEST_F(SystemMenu, ADialogOffersMoveAndCloseAndCloseIsItsCancel) {
    static constexpr DialogItemTemplate kItems[] = {
        dlg_defpushbutton("OK", IDOK, 10, 40, 40, 14),
        dlg_pushbutton("Cancel", IDCANCEL, 60, 40, 40, 14),
    };
    static constexpr DialogTemplate kDialog =
        dialog_template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE, 20, 20,
                        120, 70, "Album", nullptr, 0, kItems);
    g_dialog_commands.clear();
    HWND dialog{};
    s.call_in(task, [&] {
        dialog = CreateDialogIndirectParam(HINSTANCE(), &kDialog, HWND(), dialog_proc, 0);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(IsChild(dialog, GetFocus())); // Alt+Space reaches a button first
    });
    alt_space();
    ASSERT_EQ(popups().size(), 1u);
    s.key(VK_ESCAPE);
    s.call_in(task, [&] {
        HMENU menu = GetSystemMenu(dialog, FALSE);
        ASSERT_EQ(GetMenuItemCount(menu), 3);
        EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(SC_MOVE));
        EXPECT_EQ(GetMenuItemID(menu, 2), static_cast<UINT>(SC_CLOSE));
        EXPECT_EQ(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) & MF_GRAYED, 0u);
        EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    });
    alt_space();
    s.key('C');
    EXPECT_EQ(g_dialog_commands, std::vector<WPARAM>{IDCANCEL});
}

} // namespace
