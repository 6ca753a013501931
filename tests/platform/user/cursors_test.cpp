// Cursors and icons: resources as AND/XOR masks, the system shapes, the
// class cursor that WM_SETCURSOR's default sets, ShowCursor.
#include <gtest/gtest.h>

#include "test_windows.h"
#include "testing/harness.h"

namespace win16::testing {
namespace {

class CursorsTest : public ::testing::Test {
protected:
    Session session;
    void SetUp() override { handlers().clear(); }
};

// The fixture library with the cursor resources.
HINSTANCE test_module() {
    static HINSTANCE module = LoadLibrary(ZYM_BINARY_DIR "/bin/libuser_fixture.so");
    return module;
}

TEST_F(CursorsTest, ResourceCursorsDecodeTheirMasksAndHotSpot) {
    HCURSOR square{}, again{}, broken{};
    HICON icon{};
    session.run_task([&] {
        EXPECT_GE(test_module().value, 32);
        icon = LoadIcon(test_module(), MAKEINTRESOURCE(300));
        square = LoadCursor(test_module(), MAKEINTRESOURCE(200));
        again = LoadCursor(test_module(), MAKEINTRESOURCE(200));
        broken = LoadCursor(test_module(), MAKEINTRESOURCE(201));
        SetCursor(square);
        return 0;
    });
    ASSERT_TRUE(square);
    EXPECT_EQ(square, again); // loaded once, shared
    EXPECT_TRUE(icon);
    EXPECT_NE(HANDLE(icon), HANDLE(square));
    EXPECT_FALSE(broken);
    auto pic = session.cursor_picture();
    ASSERT_EQ(pic.size(), 32u);
    EXPECT_EQ(pic[0], std::string(32, '.'));
    EXPECT_EQ(pic[9].substr(8, 16), std::string(16, '#'));
    EXPECT_EQ(pic[15].substr(8, 16), std::string(16, 'o'));
    EXPECT_EQ(pic[15].substr(0, 8), std::string(8, '.'));
    EXPECT_EQ(session.cursor_hot_spot().x, 5);
    EXPECT_EQ(session.cursor_hot_spot().y, 7);
}

TEST_F(CursorsTest, ClassCursorFollowsThePointerAndShowCursorCounts) {
    HTASK t = session.start_client("c", [] {
        register_test_classes();
        HWND top = make_top("t", 100, 100, 200, 100, WS_POPUP | WS_VISIBLE);
        make_child(top, 1, 20, 20, 40, 30);
    });
    HCURSOR arrow{}, ibeam{};
    session.call_in(t, [&] {
        arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
        ibeam = LoadCursor(HINSTANCE(), IDC_IBEAM);
        EXPECT_TRUE(LoadCursor(HINSTANCE(), IDC_WAIT));
        EXPECT_FALSE(LoadCursor(HINSTANCE(), MAKEINTRESOURCE(1)));
        EXPECT_FALSE(DestroyCursor(HCURSOR()));
    });
    session.move(130, 130);
    EXPECT_EQ(session.current_cursor(), ibeam);
    session.move(250, 170);
    EXPECT_EQ(session.current_cursor(), arrow);
    EXPECT_FALSE(session.cursor_picture().empty());
    int counts[2] = {};
    session.call_in(t, [&] {
        counts[0] = ShowCursor(FALSE);
        counts[1] = ShowCursor(TRUE);
    });
    EXPECT_EQ(counts[0], -1);
    EXPECT_EQ(counts[1], 0);
}

TEST_F(CursorsTest, DrawIconPaintsBlackWhiteAndLeavesTransparentPixels) {
    session.run_task([] {
        HICON icon = LoadIcon(HINSTANCE(), IDI_HAND);
        EXPECT_TRUE(icon);
        HDC dc = GetDC(HWND());
        RECT all{0, 0, 64, 64};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
        ReleaseDC(HWND(), dc);
        return 0;
    });
    EXPECT_EQ(session.pixel(0, 0), 0xFF0000u);  // corner: transparent
    EXPECT_EQ(session.pixel(16, 1), 0x000000u); // the circle's rim
    EXPECT_EQ(session.pixel(16, 30), 0x000000u);
    EXPECT_EQ(session.pixel(10, 16), 0xFFFFFFu); // inside, off the mark
}

TEST_F(CursorsTest, SystemMetricsOfTheScreen) {
    session.run_task([] {
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
        EXPECT_EQ(GetSystemMetrics(SM_CYCURSOR), 32);
        EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
        EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(255, 255, 255));
        return 0;
    });
}

} // namespace
} // namespace win16::testing
