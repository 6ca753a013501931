// Painting: update regions, the order of WM_PAINT, erasing with the class
// brush, children over parents, and what the screen shows afterwards.
#include <gtest/gtest.h>

#include "test_windows.h"
#include "testing/harness.h"
#include "testing/recorder.h"

namespace win16::testing {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kFace = 0xC0C0C0, kDesktop = 0x008080, kBlack = 0;

class PaintTest : public ::testing::Test {
protected:
    Session session;
    HTASK task{};
    HWND top{}, child{};
    void SetUp() override {
        handlers().clear();
        task = session.start_client("paint", [] { register_test_classes(); });
    }
    // A bordered popup at (100, 100) 200 x 100 with a child at (20, 20) 40 x 30.
    void make_windows() {
        session.call_in(task, [&] {
            top = make_top("p", 100, 100, 200, 100, WS_POPUP | WS_BORDER | WS_VISIBLE);
            child = make_child(top, 1, 20, 20, 40, 30);
        });
    }
};

TEST_F(PaintTest, ParentPaintsBeforeItsChildFrameAndEraseFromBeginPaint) {
    MessageRecorder rec;
    rec.ignore({WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP,
                WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_PARENTNOTIFY});
    make_windows();
    EXPECT_TRUE(rec.matches({
        {WM_PAINT, std::nullopt, std::nullopt, "TestWnd"},
        {WM_NCPAINT, std::nullopt, std::nullopt, "TestWnd"},
        {WM_ERASEBKGND, std::nullopt, std::nullopt, "TestWnd"},
        {WM_PAINT, std::nullopt, std::nullopt, "TestChild"},
        {WM_ERASEBKGND, std::nullopt, std::nullopt, "TestChild"},
    }));
    // What the screen shows: the frame, the class brushes, the desktop.
    EXPECT_EQ(session.pixel(100, 100), kBlack);
    EXPECT_EQ(session.pixel(150, 180), kWhite);
    EXPECT_EQ(session.pixel(101 + 20 + 5, 101 + 20 + 5), kFace);
    EXPECT_EQ(session.pixel(99, 99), kDesktop);
}

TEST_F(PaintTest, InvalidatingTheParentRepaintsTheChildOverIt) {
    make_windows();
    // The parent paints black over all its client area, child included.
    handlers()[WM_PAINT] = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (h == top) {
            RECT r;
            GetClientRect(h, &r);
            FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(h, &ps);
        return 0;
    };
    session.call_in(task, [&] { InvalidateRect(top, nullptr, TRUE); });
    EXPECT_EQ(session.pixel(150, 180), kBlack);
    EXPECT_EQ(session.pixel(101 + 25, 101 + 25), kFace);
}

TEST_F(PaintTest, UpdateRegionsUniteValidateAndUpdateWindow) {
    make_windows();
    std::vector<RECT> painted;
    handlers()[WM_PAINT] = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted.push_back(ps.rcPaint);
        EndPaint(h, &ps);
        return 0;
    };
    session.call_in(task, [&] {
        RECT a{10, 10, 20, 20}, b{100, 50, 120, 60};
        InvalidateRect(top, &a, FALSE);
        InvalidateRect(top, &b, FALSE);
        RECT u;
        EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
        EXPECT_EQ(u.left, 10);
        EXPECT_EQ(u.top, 10);
        EXPECT_EQ(u.right, 120);
        EXPECT_EQ(u.bottom, 60);
        ValidateRect(top, &b);
        EXPECT_TRUE(GetUpdateRect(top, &u, FALSE));
        EXPECT_EQ(u.right, 20);
        // UpdateWindow paints at once, by a direct call.
        UpdateWindow(top);
        ASSERT_EQ(painted.size(), 1u);
        EXPECT_FALSE(GetUpdateRect(top, &u, FALSE));
        UpdateWindow(top); // nothing to paint: no WM_PAINT
        EXPECT_EQ(painted.size(), 1u);
        ValidateRect(top, nullptr);
        // RedrawWindow with RDW_UPDATENOW paints the window and its child
        // before it returns.
        RedrawWindow(top, nullptr, HRGN(), RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_EQ(painted.size(), 3u);
    });
    EXPECT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[0].right, 20);
    EXPECT_EQ(painted[1].right, 198); // the whole client area inside the border
    EXPECT_EQ(painted[2].right, 40);  // the child's
}

TEST_F(PaintTest, MovingAWindowRepaintsWhatWasUnderIt) {
    make_windows();
    session.call_in(task, [&] { MoveWindow(top, 400, 300, 200, 100, TRUE); });
    EXPECT_EQ(session.pixel(150, 180), kDesktop);
    EXPECT_EQ(session.pixel(450, 380), kWhite);
    session.call_in(task, [&] { ShowWindow(top, SW_HIDE); });
    EXPECT_EQ(session.pixel(450, 380), kDesktop);
}

TEST_F(PaintTest, HiddenWindowsGetNoPaint) {
    MessageRecorder rec({"TestWnd"});
    session.call_in(task, [&] { top = make_top("hidden", 0, 0, 50, 50, WS_POPUP); });
    rec.clear();
    session.call_in(task, [&] { InvalidateRect(top, nullptr, TRUE); });
    EXPECT_TRUE(rec.matches({}));
}

TEST_F(PaintTest, SetSysColorsBroadcastsAndRepaintsEverything) {
    make_windows();
    MessageRecorder rec;
    rec.ignore({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND});
    session.call_in(task, [&] {
        int element = COLOR_WINDOW;
        COLORREF pink = RGB(255, 192, 203);
        SetSysColors(1, &element, &pink);
        EXPECT_EQ(GetSysColor(COLOR_WINDOW), pink);
    });
    EXPECT_TRUE(rec.matches({{WM_SYSCOLORCHANGE, std::nullopt, std::nullopt, "TestWnd"}}));
    EXPECT_EQ(session.pixel(150, 180), 0xFFC0CBu);
    EXPECT_EQ(session.pixel(101 + 25, 101 + 25), kFace);
}

} // namespace
} // namespace win16::testing
