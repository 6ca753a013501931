// The day cursors: set once as the pointer enters a day's cell, again after
// a menu took the pointer, never for a point on no day.
#include "calendar/day_cursors.h"
#include "calendar/day_grid.h"

#include <gtest/gtest.h>

#include "resources.h"
#include "testing/harness.h"

namespace {

using win16::testing::Session;

TEST(DayCursors, EachCellSetsItsCursorOnce) {
    Session session;
    HTASK client = session.start_client("calendar");
    HINSTANCE module{};
    HCURSOR day1{}, day2{}, arrow{};
    bool loaded = false;
    session.call_in(client, [&] {
        module = calendar_resources();
        loaded = load_day_cursors(module);
        day1 = LoadCursor(module, MAKEINTRESOURCE(101));
        day2 = LoadCursor(module, MAKEINTRESOURCE(102));
        arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    });
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(day1 && day2 && arrow);
    EXPECT_EQ(CursorDay, NO_CURSOR_DAY);

    auto show = [&](int16_t index) { session.call_in(client, [&] { show_day_cursor(index); }); };
    show(0);
    EXPECT_EQ(session.current_cursor(), day1);
    EXPECT_EQ(CursorDay, 0);
    // Within the same cell nothing is set: another cursor put up meanwhile
    // stays.
    session.call_in(client, [&] { SetCursor(arrow); });
    show(0);
    EXPECT_EQ(session.current_cursor(), arrow);
    show(1);
    EXPECT_EQ(session.current_cursor(), day2);
    // Off the measured screen: no cursor of a day that does not exist.
    show(NO_DAY);
    show(DAY_COUNT);
    EXPECT_EQ(session.current_cursor(), day2);
    EXPECT_EQ(CursorDay, 1);
    // After the menu the same cell sets its cursor again.
    session.call_in(client, [&] { forget_day_cursor(); });
    EXPECT_EQ(session.current_cursor(), arrow);
    EXPECT_EQ(CursorDay, NO_CURSOR_DAY);
    show(1);
    EXPECT_EQ(session.current_cursor(), day2);

    session.call_in(client, [&] { destroy_day_cursors(); });
    EXPECT_EQ(session.current_cursor(), arrow);
    EXPECT_EQ(CursorDay, NO_CURSOR_DAY);
}

TEST(DayCursors, AModuleWithoutThemFailsToLoad) {
    Session session;
    bool loaded = true;
    session.run_task([&] {
        // The port library carries no cursors.
        HINSTANCE other = LoadLibrary(ZYM_BINARY_DIR "/bin/libzymport.so");
        EXPECT_GE(other.value, 32);
        loaded = load_day_cursors(other);
        return 0;
    });
    EXPECT_FALSE(loaded);
}

} // namespace
