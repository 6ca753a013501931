// The toolbar control: layout and hit testing, check and group buttons, the
// notifications, and what each state looks like.
#include "toolbar_session.h"

#include <string>
#include <vector>

namespace {

using namespace ui_test;

TEST_F(Toolbar, SpansItsParentTwentySevenPixelsHigh) {
    RECT r, parent;
    s.call_in(client, [&] {
        GetWindowRect(toolbar, &r);
        GetClientRect(owner, &parent);
    });
    EXPECT_EQ(r.bottom - r.top, TB_HEIGHT);
    EXPECT_EQ(r.left, kParentX);
    EXPECT_EQ(r.right - r.left, parent.right + 2 * GetSystemMetrics(SM_CXBORDER));
}

TEST_F(Toolbar, LayoutHitTestAndHiding) {
    // 8 | 100 at 8 | 101 at 31 | separator 0 -> 8 | 102 at 62 | separator 20 | 103 at 105
    add({button(0, 100), button(1, 101), separator(0), button(0, 102), separator(20),
         button(1, 103)});
    EXPECT_EQ(send(TBM_BUTTONCOUNT), 6);
    EXPECT_EQ(send(TBM_COMMANDTOINDEX, 102), 3);
    EXPECT_EQ(send(TBM_COMMANDTOINDEX, 999), -1);
    ToolButton got{};
    EXPECT_EQ(send(TBM_GETBUTTON, 2, reinterpret_cast<LPARAM>(&got)), 1);
    EXPECT_EQ(got.image, 8); // a separator of width 0 takes 8 pixels
    EXPECT_EQ(send(TBM_GETBUTTON, 6, reinterpret_cast<LPARAM>(&got)), 0);

    const struct {
        int x, y;
        std::vector<Note> notes;
    } clicks[] = {
        {7, 12, {}},                                // left of the first button
        {8, 12, {down(100), up(100), click(100)}},  // its first column
        {30, 12, {down(100), up(100), click(100)}}, // the shared column: the left one's
        {32, 12, {down(101), up(101), click(101)}},
        {56, 12, {}}, // in the 8-pixel separator
        {62 + 12, 12, {down(102), up(102), click(102)}},
        {62 + 24 + 5, 12, {}},                            // in the 20-pixel separator
        {105 + 23, 12, {down(103), up(103), click(103)}}, // the last button's last column
        {105 + 24, 12, {}},
        {70, 1, {}},  // above the buttons
        {70, 24, {}}, // below them
    };
    for (const auto& c : clicks) {
        commands.clear();
        click_at(c.x, c.y);
        EXPECT_EQ(commands, c.notes) << c.x << "," << c.y;
    }
    // Hiding 101 moves everything right of it 23 pixels left.
    EXPECT_EQ(send(TBM_HIDEBUTTON, 101, 1), 1);
    EXPECT_EQ(send(TBM_ISBUTTONHIDDEN, 101), TBB_HIDDEN);
    s.run_until_idle();
    commands.clear();
    click_at(62 - 23 + 12, 12);
    EXPECT_EQ(commands, (std::vector<Note>{down(102), up(102), click(102)}));
    EXPECT_EQ(send(TBM_HIDEBUTTON, 555, 1), 0);
    EXPECT_EQ(send(TBM_ISBUTTONHIDDEN, 555), -1);
}

TEST_F(Toolbar, CheckAndGroupButtons) {
    add({button(0, 200, TBS_CHECK), separator(8), button(1, 201, TBS_CHECK | TBS_GROUP),
         button(1, 202, TBS_CHECK | TBS_GROUP)});
    // 200 at 8, 201 at 39, 202 at 62
    click_at(12, 10);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 200), TBB_DOWN);
    click_at(12, 10);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 200), 0);
    // A double click toggles once: its second click is not a click.
    const POINT p = at(12, 10);
    commands.clear();
    s.double_click(p.x, p.y);
    s.run_until_idle();
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 200), TBB_DOWN);
    EXPECT_EQ(commands, (std::vector<Note>{down(200), up(200), click(200)}));

    click_at(45, 10);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 201), TBB_DOWN);
    click_at(70, 10);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 202), TBB_DOWN);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 201), 0);
    // A down group button ignores a click.
    commands.clear();
    click_at(70, 10);
    EXPECT_EQ(commands, (std::vector<Note>{down(202), up(202)}));
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 202), TBB_DOWN);
    // By message too: 201 down releases 202.
    EXPECT_EQ(send(TBM_CHECKBUTTON, 201, 1), 1);
    EXPECT_EQ(send(TBM_ISBUTTONDOWN, 202), 0);
    EXPECT_EQ(send(TBM_GETSTATE, 201), TBB_ENABLED | TBB_DOWN);
}

TEST_F(Toolbar, DisabledAndAbandonedPressesSendNoCommand) {
    add({button(0, 300), button(1, 301, TBS_BUTTON, 0)});
    click_at(40, 10); // the disabled one
    EXPECT_EQ(commands, (std::vector<Note>{down(301), up(301)}));
    commands.clear();
    // Pressed, dragged off and released elsewhere: raised, no command.
    const POINT on = at(12, 10), off = at(12, 60);
    s.press(on.x, on.y);
    s.run_until_idle();
    EXPECT_EQ(send(TBM_ISBUTTONPRESSED, 300), TBB_PRESSED);
    s.move(off.x, off.y);
    s.run_until_idle();
    EXPECT_EQ(send(TBM_ISBUTTONPRESSED, 300), 0);
    s.move(on.x, on.y);
    s.run_until_idle();
    EXPECT_EQ(send(TBM_ISBUTTONPRESSED, 300), TBB_PRESSED);
    s.move(off.x, off.y);
    s.release(off.x, off.y);
    s.run_until_idle();
    EXPECT_EQ(commands, (std::vector<Note>{down(300), up(300)}));
    EXPECT_EQ(send(TBM_GETSTATE, 300), TBB_ENABLED);
    EXPECT_EQ(send(TBM_ENABLEBUTTON, 301, 1), 1);
    EXPECT_EQ(send(TBM_ISBUTTONENABLED, 301), TBB_ENABLED);
}

TEST_F(Toolbar, EachStateDrawnAsAButtonShouldLook) {
    add({button(0, 400), button(1, 401, TBS_CHECK, TBB_ENABLED | TBB_DOWN),
         button(0, 402, TBS_BUTTON, 0),
         button(1, 403, TBS_BUTTON, TBB_ENABLED | TBB_INDETERMINATE)});
    const int y = paint_top();
    const uint32_t face = sys(COLOR_BTNFACE), shadow = sys(COLOR_BTNSHADOW),
                   highlight = sys(COLOR_BTNHIGHLIGHT), frame = sys(COLOR_WINDOWFRAME);
    // Raised: frame without its corners, highlight top-left, shadow bottom-right,
    // the picture at +3,+3 (its black square at +9..+12, +8..+11).
    int x = 8;
    EXPECT_EQ(pixel(x, y), face);
    EXPECT_EQ(pixel(x + 1, y), frame);
    EXPECT_EQ(pixel(x, y + 5), frame);
    EXPECT_EQ(pixel(x + 1, y + 1), highlight);
    EXPECT_EQ(pixel(x + 22, y + 10), shadow);
    EXPECT_EQ(pixel(x + 10, y + 20), shadow);
    EXPECT_EQ(pixel(x + 3 + 6, y + 3 + 5), 0x000000u);
    EXPECT_EQ(pixel(x + 3 + 2, y + 3 + 2), face);
    // Down: the picture one pixel right and down, its face in the dither of
    // face and highlight, its ink untouched.
    x = 8 + 23;
    EXPECT_EQ(pixel(x + 4 + 6, y + 4 + 5), 0x000000u);
    EXPECT_EQ(pixel(x + 3 + 6, y + 3 + 5), pixel(x + 3 + 6, y + 3 + 5)); // stable
    const uint32_t a = pixel(x + 4, y + 4), b = pixel(x + 5, y + 4), c = pixel(x + 4, y + 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, pixel(x + 5, y + 5));
    EXPECT_EQ(b, c);
    EXPECT_TRUE((a == face && b == highlight) || (a == highlight && b == face));
    // Disabled: the ink embossed, shadow in place and highlight one pixel on.
    x = 8 + 46;
    EXPECT_EQ(pixel(x + 3 + 6, y + 3 + 5), shadow);
    EXPECT_EQ(pixel(x + 3 + 10, y + 3 + 9), highlight);
    EXPECT_EQ(pixel(x + 3 + 2, y + 3 + 2), face);
    // Indeterminate: grey ink without the highlight, on the dither.
    x = 8 + 69;
    EXPECT_EQ(pixel(x + 3 + 6, y + 3 + 5), shadow);
    EXPECT_NE(pixel(x + 3 + 10, y + 3 + 9), shadow);
    EXPECT_NE(pixel(x + 3 + 2, y + 3 + 2), pixel(x + 3 + 3, y + 3 + 2));
}

TEST_F(Toolbar, PicturesFollowTheButtonColours) {
    // Picture 0 of bitmap 999 (play) has silver at its top-left corner.
    ASSERT_EQ(send(TBM_ADDBITMAP, 9, MAKELPARAM(static_cast<WORD>(library), 999)), 0);
    EXPECT_EQ(send(TBM_ADDBITMAP, 9, MAKELPARAM(static_cast<WORD>(library), 999)), 0);
    ToolButton play = button(0, 1276, TBS_CHECK);
    ASSERT_EQ(send(TBM_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&play)), 1);
    s.run_until_idle();
    const int y = paint_top();
    EXPECT_EQ(pixel(8 + 3, y + 3), sys(COLOR_BTNFACE));
    s.call_in(client, [] {
        const int element = COLOR_BTNFACE;
        const COLORREF pink = RGB(250, 200, 210);
        SetSysColors(1, &element, &pink);
    });
    s.run_until_idle();
    EXPECT_EQ(pixel(8 + 3, y + 3), 0xFAC8D2u);
    EXPECT_EQ(pixel(8, y), 0xFAC8D2u);
}

// Under a scheme whose button text is the highlight's white and whose face is
// a green the pictures also use, each picture keeps its own colours apart:
// the keyboard's black keys from its white ones, the play triangle's green
// edge from the green face.
TEST_F(Toolbar, PicturesStayVisibleUnderAnySchemeOfColours) {
    s.call_in(client, [] {
        const int elements[] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_BTNHIGHLIGHT};
        const COLORREF colours[] = {RGB(0, 128, 0), RGB(255, 255, 255), RGB(255, 255, 255)};
        SetSysColors(3, elements, colours);
    });
    ASSERT_EQ(send(TBM_ADDBITMAP, 9, MAKELPARAM(static_cast<WORD>(library), 999)), 0);
    std::vector<ToolButton> buttons{button(0, 1276), button(4, 1280)};
    ASSERT_EQ(send(TBM_ADDBUTTONS, 2, reinterpret_cast<LPARAM>(buttons.data())), 1);
    s.run_until_idle();
    const int y = paint_top() + 3;
    const uint32_t face = sys(COLOR_BTNFACE);
    ASSERT_EQ(face, 0x008000u);
    struct Case {
        const char* what;
        int x1, y1, x2, y2; // two pixels of the toolbar that must differ
    } cases[] = {
        {"play: green edge on the face", 8 + 3 + 5, y + 2, 8 + 3, y},
        {"play: outline on the face", 8 + 3 + 4, y + 2, 8 + 3, y},
        {"keyboard: a white key and a black one", 8 + 24 + 3 + 1, y + 4, 8 + 24 + 3 + 2, y + 4},
        {"keyboard: its frame and the face", 8 + 24 + 3, y + 3, 8 + 24 + 3, y + 1},
    };
    for (const Case& c : cases) {
        EXPECT_NE(pixel(c.x1, c.y1), pixel(c.x2, c.y2)) << c.what;
    }
    EXPECT_EQ(pixel(8 + 3, y), face);
}

// The leading fields of the toolbar's data block, as the control keeps them.
struct DataHeader {
    int16_t capture;
    HWND owner;
    WORD bitmapCount;
    HGLOBAL bitmaps;
};

// A bitmap list that can no longer be locked refuses a new bitmap rather
// than walking a null list, and the buttons already there stay.
TEST_F(Toolbar, AListThatCannotBeLockedRefusesABitmap) {
    add({button(0, 1276)});
    s.call_in(client, [&] {
        HGLOBAL block{GetWindowWord(toolbar, 0)};
        auto* header = static_cast<DataHeader*>(GlobalLock(block));
        ASSERT_TRUE(header);
        ASSERT_EQ(header->bitmapCount, 1);
        HGLOBAL list = header->bitmaps;
        GlobalUnlock(block);
        ASSERT_TRUE(GlobalReAlloc(list, 0, GMEM_MODIFY | GMEM_DISCARDABLE));
        ASSERT_TRUE(GlobalReAlloc(list, 0, GMEM_MOVEABLE));
        ASSERT_EQ(GlobalLock(list), nullptr);
    });
    EXPECT_EQ(send(TBM_ADDBITMAP, 2, MAKELPARAM(0, static_cast<WORD>(picture))), -1);
    EXPECT_EQ(send(TBM_BUTTONCOUNT), 1);
}

} // namespace
