// Input routing: mouse to the window under the pointer or the capture,
// WM_SETCURSOR first, double clicks by class, disabled windows and modal
// owners left out; keys to the focus; activation and focus in order.
#include <gtest/gtest.h>

#include "kernel/scheduler.h"
#include "test_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"
#include "user/input.h"

namespace win16::testing {
namespace {

const std::set<UINT> kNoise = {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, WM_NCHITTEST, WM_GETTEXT};

class InputTest : public ::testing::Test {
protected:
    Session session;
    HTASK task{};
    HWND top{}, child{};
    void SetUp() override {
        handlers().clear();
        task = session.start_client("input", [] { register_test_classes(); });
        // A popup at (100, 100) 200 x 100 without a frame, a child at (20, 20).
        session.call_in(task, [&] {
            top = make_top("top", 100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
            child = make_child(top, 1, 20, 20, 40, 30);
        });
    }
};

TEST_F(InputTest, ClickGoesToTheWindowUnderThePointerWithSetCursorFirst) {
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kNoise);
    session.click(150, 160);
    const LPARAM at = MAKELPARAM(50, 60);
    EXPECT_TRUE(rec.matches({
        {WM_SETCURSOR, top.value, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
        {WM_MOUSEMOVE, 0, at},
        {WM_SETCURSOR, top.value, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
        {WM_LBUTTONDOWN, MK_LBUTTON, at},
        {WM_SETCURSOR, top.value, MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
        {WM_LBUTTONUP, 0, at},
    }));
}

TEST_F(InputTest, CaptureTakesTheMouseInItsOwnCoordinates) {
    session.call_in(task, [&] { SetCapture(child); });
    MessageRecorder rec;
    rec.ignore(kNoise);
    session.click(110, 110); // over the parent, left of the child
    EXPECT_TRUE(rec.matches({
        {WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-10), static_cast<WORD>(-10)), "TestChild"},
        {WM_LBUTTONDOWN, MK_LBUTTON, std::nullopt, "TestChild"},
        {WM_LBUTTONUP, 0, std::nullopt, "TestChild"},
    }));
    session.call_in(task, [&] {
        EXPECT_EQ(GetCapture(), child);
        ReleaseCapture();
    });
    rec.clear();
    session.click(110, 110);
    for (const auto& m : rec.messages())
        EXPECT_EQ(m.class_name, "TestWnd") << message_name(m.message);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    struct Case {
        int x, y;
        const char* cls;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {250, 170, "TestWnd", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {125, 125, "TestChild", {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Case& c : cases) {
        MessageRecorder rec({c.cls});
        rec.ignore(
            {WM_SETCURSOR, WM_MOUSEMOVE, WM_MOUSEACTIVATE, WM_NCHITTEST, WM_PAINT, WM_ERASEBKGND});
        session.double_click(c.x, c.y);
        std::vector<UINT> got;
        for (const auto& m : rec.messages())
            got.push_back(m.message);
        EXPECT_EQ(got, c.expected) << c.cls;
        session.advance(1000);
    }
}

TEST_F(InputTest, DisabledWindowsAndWindowsBehindAModalDialogGetNoInput) {
    HWND dialog{};
    session.call_in(task, [&] {
        EnableWindow(child, FALSE);
        // As a dialog manager runs a modal dialog: the owner disabled.
        dialog = CreateWindow("TestWnd", "modal", WS_POPUP | WS_VISIBLE, 400, 300, 100, 80, top,
                              HMENU(), HINSTANCE(), nullptr);
        EnableWindow(top, FALSE);
    });
    MessageRecorder rec;
    rec.ignore(kNoise);
    session.click(125, 125); // the disabled child
    session.click(250, 170); // the disabled owner
    session.key(VK_SPACE);   // to the dialog, which has the focus now
    session.click(450, 340);
    std::vector<UINT> to_dialog;
    for (const auto& m : rec.messages()) {
        EXPECT_NE(m.hwnd, top) << message_name(m.message);
        EXPECT_NE(m.hwnd, child) << message_name(m.message);
        if (m.hwnd == dialog && m.message != WM_SETCURSOR && m.message != WM_MOUSEMOVE)
            to_dialog.push_back(m.message);
    }
    EXPECT_EQ(to_dialog,
              (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, KeysGoToTheFocusAndTranslateToCharacters) {
    session.call_in(task, [&] { SetFocus(child); });
    MessageRecorder rec({"TestChild"});
    session.key_with(VK_SHIFT, 'A');
    session.key('1');
    const LPARAM up = static_cast<LPARAM>(static_cast<LONG>(0xC0000001u));
    EXPECT_TRUE(rec.matches({
        {WM_KEYDOWN, VK_SHIFT, 1},
        {WM_KEYDOWN, 'A', 1},
        {WM_CHAR, 'A', 1},
        {WM_KEYUP, 'A', up},
        {WM_KEYUP, VK_SHIFT, up},
        {WM_KEYDOWN, '1', 1},
        {WM_CHAR, '1', 1},
        {WM_KEYUP, '1', up},
    }));
    int state = 0, async = 0;
    session.key_down(VK_CONTROL);
    session.call_in(task, [&] {
        state = GetKeyState(VK_CONTROL);
        async = GetAsyncKeyState(VK_CONTROL);
    });
    EXPECT_LT(state, 0);
    EXPECT_LT(async, 0);
    session.key_up(VK_CONTROL); // the next test in this process would hold it too
}

TEST_F(InputTest, AltF4ClosesTheWindowThroughItsSystemCommand) {
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kNoise);
    session.key_with(VK_MENU, VK_F4);
    EXPECT_FALSE(session.is_window(top));
    const LPARAM alt = static_cast<LPARAM>(static_cast<LONG>(0x20000001u));
    EXPECT_TRUE(rec.matches({
        {WM_SYSKEYDOWN, VK_MENU, alt},
        {WM_SYSKEYDOWN, VK_F4, alt},
        {WM_SYSCOMMAND, SC_CLOSE},
        {WM_CLOSE},
        {WM_WINDOWPOSCHANGING, std::nullopt, std::nullopt, nullptr, true},
        {WM_WINDOWPOSCHANGED, std::nullopt, std::nullopt, nullptr, true},
        {WM_NCACTIVATE, FALSE},
        {WM_ACTIVATE, WA_INACTIVE},
        {WM_ACTIVATEAPP, FALSE},
        {WM_KILLFOCUS},
        {WM_DESTROY},
        {WM_NCDESTROY},
    }));
}

TEST_F(InputTest, ActivationAcrossTasksAndTheDesktopFocus) {
    HWND other{};
    HTASK second = session.start_client(
        "second", [&] { other = make_top("other", 400, 300, 100, 100, WS_POPUP | WS_VISIBLE); });
    (void)second;
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kNoise);
    rec.ignore({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SETCURSOR, WM_MOUSEMOVE,
                WM_LBUTTONDOWN, WM_LBUTTONUP});
    session.click(150, 180); // back to the first task's window
    EXPECT_TRUE(rec.matches({
        {WM_MOUSEACTIVATE, top.value},
        {WM_NCACTIVATE, FALSE}, // other
        {WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(top.value, 0)},
        {WM_ACTIVATEAPP, FALSE}, // other's task loses
        {WM_ACTIVATEAPP, TRUE},  // top's task gains
        {WM_NCACTIVATE, TRUE},
        {WM_ACTIVATE, WA_CLICKACTIVE, MAKELPARAM(other.value, 0)},
        {WM_KILLFOCUS, top.value}, // other loses the focus to top
        {WM_SETFOCUS, other.value},
    }));
    const auto& msgs = rec.messages();
    ASSERT_GE(msgs.size(), 9u);
    EXPECT_EQ(msgs[1].hwnd, other);
    EXPECT_EQ(msgs[3].hwnd, other);
    EXPECT_EQ(msgs[4].hwnd, top);
    EXPECT_EQ(msgs[8].hwnd, top);

    rec.clear();
    session.desktop_focus(false);
    EXPECT_TRUE(rec.matches({{WM_NCACTIVATE, FALSE},
                             {WM_ACTIVATE, WA_INACTIVE},
                             {WM_ACTIVATEAPP, FALSE},
                             {WM_KILLFOCUS, 0}}));
    rec.clear();
    session.desktop_focus(true);
    EXPECT_TRUE(rec.matches({{WM_ACTIVATEAPP, TRUE},
                             {WM_NCACTIVATE, TRUE},
                             {WM_ACTIVATE, WA_ACTIVE},
                             {WM_SETFOCUS, 0}}));
    for (const auto& m : rec.messages())
        EXPECT_EQ(m.hwnd, top);
}

TEST_F(InputTest, CaptionDragMovesTheWindow) {
    HWND framed{};
    session.call_in(task, [&] {
        framed = make_top("drag me", 300, 200, 200, 120, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    });
    session.press(400, 210); // on the caption
    session.move(450, 260);
    session.release(450, 260);
    RECT r{};
    session.call_in(task, [&] { GetWindowRect(framed, &r); });
    EXPECT_EQ(r.left, 350);
    EXPECT_EQ(r.top, 250);
    EXPECT_EQ(r.right, 550);
}

} // namespace
} // namespace win16::testing

namespace win16::testing {
namespace {

TEST_F(InputTest, TheFocusFallsBackToTheParentWhenTheFocusedChildGoes) {
    auto received = [](const MessageRecorder& rec, const char* cls, UINT message) {
        for (const Recorded& r : rec.messages())
            if (r.message == message && r.class_name == cls)
                return true;
        return false;
    };
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "hidden");
        HWND victim{};
        session.call_in(task, [&] {
            victim = make_child(top, 7, 80, 20, 40, 30);
            SetFocus(victim);
        });
        MessageRecorder rec({"TestWnd", "TestChild"});
        session.call_in(task, [&] {
            if (destroy)
                DestroyWindow(victim);
            else
                ShowWindow(victim, SW_HIDE);
            EXPECT_EQ(GetFocus(), top);
        });
        // A visible child is hidden before it is destroyed, so it hears the
        // focus go either way.
        EXPECT_TRUE(received(rec, "TestChild", WM_KILLFOCUS));
        EXPECT_TRUE(received(rec, "TestWnd", WM_SETFOCUS));
        // Keys now reach the parent as plain keys, not as system keys.
        rec.clear();
        session.key('Q');
        EXPECT_TRUE(received(rec, "TestWnd", WM_KEYDOWN));
        EXPECT_FALSE(received(rec, "TestWnd", WM_SYSKEYDOWN));
        if (!destroy)
            session.call_in(task, [&] { DestroyWindow(victim); });
    }
}

TEST_F(InputTest, HidingTheActiveWindowAndMovingTheFocus) {
    MessageRecorder rec;
    rec.ignore(kNoise);
    session.call_in(task, [&] { SetFocus(child); });
    EXPECT_TRUE(rec.matches({
        {WM_KILLFOCUS, child.value, std::nullopt, "TestWnd"},
        {WM_SETFOCUS, top.value, std::nullopt, "TestChild"},
    }));
    rec.clear();
    session.call_in(task, [&] { ShowWindow(top, SW_HIDE); });
    EXPECT_TRUE(rec.matches({
        {WM_SHOWWINDOW, FALSE, std::nullopt, "TestWnd"},
        {WM_WINDOWPOSCHANGING, std::nullopt, std::nullopt, "TestWnd"},
        {WM_WINDOWPOSCHANGED, std::nullopt, std::nullopt, "TestWnd"},
        {WM_NCACTIVATE, FALSE, std::nullopt, "TestWnd"},
        {WM_ACTIVATE, WA_INACTIVE, std::nullopt, "TestWnd"},
        {WM_ACTIVATEAPP, FALSE, std::nullopt, "TestWnd"},
        {WM_KILLFOCUS, 0, std::nullopt, "TestChild"},
    }));
    session.call_in(task, [&] {
        EXPECT_FALSE(GetActiveWindow());
        EXPECT_FALSE(GetFocus());
    });
    rec.clear();
    session.call_in(task, [&] { ShowWindow(top, SW_SHOWNA); }); // shown without activation
    EXPECT_TRUE(rec.matches({
        {WM_SHOWWINDOW, TRUE, std::nullopt, "TestWnd"},
        {WM_WINDOWPOSCHANGING, std::nullopt, std::nullopt, "TestWnd"},
        {WM_WINDOWPOSCHANGED, std::nullopt, std::nullopt, "TestWnd"},
    }));
}

} // namespace
} // namespace win16::testing

namespace win16::testing {
namespace {

// The desktop's own window manager has the say over top-level windows shown
// as desktop windows: it gives the focus to one of them, or moves one.
class DesktopWindowsTest : public InputTest {
protected:
    void focus_from_desktop(bool focused, HWND window) {
        {
            kernel::SystemLockGuard lock;
            user::inject_desktop_focus(focused, window);
        }
        session.run_until_idle();
    }
    HWND active() {
        HWND a{};
        session.call_in(task, [&] { a = GetActiveWindow(); });
        return a;
    }
};

TEST_F(DesktopWindowsTest, TheFocusGivenToAWindowActivatesThatWindow) {
    HWND other{}, owned{};
    session.call_in(task, [&] {
        other = make_top("other", 400, 300, 100, 100, WS_POPUP | WS_VISIBLE);
        owned = CreateWindow("TestWnd", "owned", WS_POPUP | WS_VISIBLE, 150, 150, 50, 50, top,
                             HMENU(), HINSTANCE(), nullptr);
        SetActiveWindow(other);
    });
    session.desktop_focus(false);
    ASSERT_EQ(active(), HWND());

    // Back on a window that was not active when the desktop took the focus.
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kNoise);
    rec.ignore({WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SETFOCUS, WM_KILLFOCUS});
    focus_from_desktop(true, owned);
    EXPECT_EQ(active(), owned);
    EXPECT_TRUE(rec.matches({{WM_ACTIVATEAPP, TRUE},
                             {WM_ACTIVATEAPP, TRUE},
                             {WM_ACTIVATEAPP, TRUE},
                             {WM_NCACTIVATE, TRUE},
                             {WM_ACTIVATE, WA_ACTIVE}}));
    ASSERT_FALSE(rec.messages().empty());
    EXPECT_EQ(rec.messages().back().hwnd, owned);

    // From one window to another while the programs keep the focus.
    rec.clear();
    focus_from_desktop(true, other);
    EXPECT_EQ(active(), other);
    EXPECT_TRUE(rec.matches({{WM_NCACTIVATE, FALSE},
                             {WM_ACTIVATE, WA_INACTIVE},
                             {WM_NCACTIVATE, TRUE},
                             {WM_ACTIVATE, WA_ACTIVE}}));

    // A window that a modal dialog keeps disabled gives way to the enabled
    // window it owns.
    session.call_in(task, [&] { EnableWindow(top, FALSE); });
    focus_from_desktop(true, top);
    EXPECT_EQ(active(), owned);
}

TEST_F(DesktopWindowsTest, AWindowMovedOnTheDesktopMovesInTheProgram) {
    MessageRecorder rec({"TestWnd"});
    rec.ignore(kNoise);
    {
        kernel::SystemLockGuard lock;
        user::inject_window_moved(top, 321, 45);
    }
    session.run_until_idle();
    RECT r{};
    session.call_in(task, [&] { GetWindowRect(top, &r); });
    EXPECT_EQ(r.left, 321);
    EXPECT_EQ(r.top, 45);
    EXPECT_EQ(r.right, 521); // the size is kept
    EXPECT_EQ(r.bottom, 145);
    bool told = false;
    for (const Recorded& m : rec.messages())
        told = told || (m.hwnd == top && m.message == WM_MOVE &&
                        m.lParam == static_cast<LPARAM>(MAKELPARAM(321, 45)));
    EXPECT_TRUE(told) << "no WM_MOVE to (321, 45)";
    // The child moved with it: a click lands in it at the new place.
    session.click(321 + 25, 45 + 25);
    HWND under{};
    session.call_in(task, [&] { under = WindowFromPoint(POINT{346, 70}); });
    EXPECT_EQ(under, child);
}

} // namespace
} // namespace win16::testing
