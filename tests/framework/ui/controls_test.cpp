// The meter and spin controls on the real library: pixels of the meter,
// the spin control's steps, wrapping, notifications and auto-repeat, and
// the panic dialog's look at 96 and 120 dots per inch.
#include "player_session.h"

#include "framework/engine/panic.h"
#include "framework/ui/meter.h"
#include "framework/ui/spin.h"

#include <win16/gdi.h>
#include <win16/user_dialogs.h>

#include <map>

namespace player_test {
namespace {

constexpr uint32_t YELLOW = 0xFFFF00; // 0x00RRGGBB as Session::pixel gives it
constexpr uint32_t BLUE = 0x0000FF;

std::vector<std::pair<WORD, int16_t>> g_changes; // (control id, value) per notification
bool g_greenOnRed = false;

LRESULT parent_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(lParam)) == SPN_VALUECHANGED) {
        const auto control = HWND(LOWORD(static_cast<DWORD>(lParam)));
        g_changes.push_back(
            {wParam, static_cast<int16_t>(SendMessage(control, SPN_GETVALUE, 0, 0))});
        return 0;
    }
    // The meter keeps its own colours unless the parent sets others (the
    // default procedure would give it the window's).
    if (message == WM_CTLCOLOR && HIWORD(static_cast<DWORD>(lParam)) == CTLCOLOR_METER) {
        if (g_greenOnRed) {
            const auto dc = HDC(static_cast<uint16_t>(wParam));
            SetBkColor(dc, RGB(0, 255, 0));
            SetTextColor(dc, RGB(255, 0, 0));
        }
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Controls : public PlayerSession {
protected:
    void SetUp() override {
        sequence = {0};
        PlayerSession::SetUp();
        g_changes.clear();
        g_greenOnRed = false;
        run([&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = parent_proc;
            wc.hbrBackground = HBRUSH(static_cast<uint16_t>(COLOR_WINDOW + 1));
            wc.lpszClassName = "ControlsParent";
            RegisterClass(&wc);
            parent = CreateWindow("ControlsParent", "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200,
                                  HWND{}, HMENU{}, HINSTANCE{}, nullptr);
        });
    }

    HWND child(const char* cls, DWORD style, int x, int y, int w, int h, int id) {
        HWND made{};
        run([&] {
            made = CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                HMENU(static_cast<uint16_t>(id)), HINSTANCE{}, nullptr);
            UpdateWindow(made);
        });
        return made;
    }

    LRESULT send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT result = 0;
        run([&] { result = SendMessage(hwnd, message, wParam, lParam); });
        return result;
    }

    // Colours of the meter's pixels left and right of the filled edge, by count.
    std::map<uint32_t, int> colours(int x0, int x1, int top, int height) {
        std::map<uint32_t, int> seen;
        for (int x = x0; x < x1; ++x) {
            for (int y = top; y < top + height; ++y) {
                ++seen[session->pixel(x, y)];
            }
        }
        return seen;
    }

    HWND parent{};
};

// Screen coordinates of the controls: the parent's client area starts at
// (100, 100) plus its frame, which a popup without border does not have.
constexpr int ORIGIN = 100;

TEST_F(Controls, MeterStartsAtHalfOfOneHundredWithTheLeftHalfFilled) {
    HWND meter = child(ZYM_METER_CLASS, 0, 10, 10, 200, 20, 1);
    EXPECT_EQ(send(meter, MTR_GETRANGE), 100);
    EXPECT_EQ(send(meter, MTR_GETPOS), 50);
    EXPECT_EQ(send(meter, WM_GETDLGCODE), DLGC_STATIC);
    const int left = ORIGIN + 10, top = ORIGIN + 10;
    // Filled in the exchanged colours (blue behind yellow text), the rest
    // yellow behind blue text; both halves carry part of "50%".
    auto filled = colours(left, left + 100, top, 20);
    auto rest = colours(left + 100, left + 200, top, 20);
    EXPECT_GT(filled[BLUE], filled[YELLOW]);
    EXPECT_GT(filled[YELLOW], 0) << "text over the filled part";
    EXPECT_GT(rest[YELLOW], rest[BLUE]);
    EXPECT_GT(rest[BLUE], 0) << "text over the rest";
    // Nothing but the two colours and the text's smoothed edges between
    // them (a mix of yellow and blue keeps red equal to green).
    for (const auto* part : {&filled, &rest}) {
        for (const auto& [colour, count] : *part) {
            EXPECT_EQ(colour >> 16, (colour >> 8) & 0xFF) << std::hex << colour;
        }
    }
    // The corners carry no text.
    EXPECT_EQ(session->pixel(left, top), BLUE);
    EXPECT_EQ(session->pixel(left + 199, top + 19), YELLOW);
}

TEST_F(Controls, MeterFillFollowsPositionAndRange) {
    HWND meter = child(ZYM_METER_CLASS, 0, 10, 10, 200, 20, 1);
    const int left = ORIGIN + 10, top = ORIGIN + 10;
    struct Case {
        WORD range, position;
        int filled; // pixels from the left
    };
    for (const Case& c : {Case{8, 3, 75}, Case{100, 0, 0}, Case{100, 100, 200}, Case{10, 25, 200},
                          Case{0, 5, 0}, Case{56, 52, 185}}) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.range));
        send(meter, MTR_SETRANGE, c.range);
        send(meter, MTR_SETPOS, c.position);
        // Row 0 holds no text: blue up to the edge, yellow after it.
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(session->pixel(left + x, top), x < c.filled ? BLUE : YELLOW) << "x " << x;
        }
    }
}

TEST(MeterPercent, TruncatedAndAboveOneHundredPastTheRange) {
    std::vector<DWORD> eighths;
    for (WORD position = 0; position <= 8; ++position) {
        eighths.push_back(meter_percent(position, 8));
    }
    EXPECT_EQ(eighths, (std::vector<DWORD>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_EQ(meter_percent(50, 100), 50u);
    EXPECT_EQ(meter_percent(52, 56), 92u);
    EXPECT_EQ(meter_percent(30, 10), 300u);
    EXPECT_EQ(meter_percent(65535, 1), 6553500u);
    EXPECT_EQ(meter_percent(5, 0), 0u);
}

TEST_F(Controls, MeterTakesTheParentsColours) {
    g_greenOnRed = true;
    HWND meter = child(ZYM_METER_CLASS, 0, 10, 10, 200, 20, 1);
    send(meter, MTR_SETPOS, 25);
    const int left = ORIGIN + 10, top = ORIGIN + 10;
    EXPECT_EQ(session->pixel(left, top), 0xFF0000u) << "filled: the text colour behind";
    EXPECT_EQ(session->pixel(left + 199, top), 0x00FF00u) << "rest: the background colour";
}

TEST_F(Controls, SpinStepsWithinItsRangeAndWrapsWhenAsked) {
    HWND plain = child(ZYM_SPIN_CLASS, 0, 10, 10, 16, 24, 7);
    HWND wrapping = child(ZYM_SPIN_CLASS, SPS_WRAP, 40, 10, 16, 24, 8);
    // Creation notifies the parent with the value 0.
    EXPECT_EQ(g_changes, (std::vector<std::pair<WORD, int16_t>>{{7, 0}, {8, 0}}));
    for (HWND spin : {plain, wrapping}) {
        send(spin, SPN_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(-2), 3));
        EXPECT_EQ(static_cast<DWORD>(send(spin, SPN_GETRANGE)), MAKELONG(0xFFFE, 3));
        send(spin, SPN_SETVALUE, 3);
    }
    g_changes.clear();
    struct Case {
        HWND spin;
        int y; // cursor within the control
        int16_t expected;
        bool notified;
    };
    const std::vector<Case> cases = {
        {plain, 2, 3, false},    // at the maximum: nothing
        {wrapping, 2, -2, true}, // wraps to the minimum
        {wrapping, 20, 3, true}, // and back down past it to the maximum
        {plain, 20, 2, true},    // lower half: down
        {plain, 12, 1, true},    // y = H / 2 counts as the lower half
    };
    for (const Case& c : cases) {
        g_changes.clear();
        RECT r;
        run([&] { GetWindowRect(c.spin, &r); });
        session->move(r.left + 8, r.top + c.y);
        send(c.spin, SPN_STEP);
        EXPECT_EQ(static_cast<int16_t>(send(c.spin, SPN_GETVALUE)), c.expected) << "y " << c.y;
        EXPECT_EQ(!g_changes.empty(), c.notified) << "y " << c.y;
    }
    // Outside the control a step does nothing.
    session->move(5, 5);
    send(plain, SPN_STEP);
    EXPECT_EQ(send(plain, SPN_GETVALUE), 1);
    // A range that excludes the value leaves it alone.
    send(plain, SPN_SETRANGE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(send(plain, SPN_GETVALUE), 1);
}

TEST_F(Controls, HoldingTheButtonStepsAtOnceAndThenEverySeventyFiveMilliseconds) {
    HWND spin = child(ZYM_SPIN_CLASS, 0, 10, 10, 16, 24, 7);
    send(spin, SPN_SETRANGE, 0, MAKELPARAM(0, 1000));
    g_changes.clear();
    const int x = ORIGIN + 18, upper = ORIGIN + 12, lower = ORIGIN + 30;
    session->press(x, upper);
    EXPECT_EQ(g_changes.size(), 1u) << "one step at once";
    session->advance(1000);
    session->release(x, upper);
    EXPECT_EQ(g_changes.size(), 14u);
    EXPECT_EQ(send(spin, SPN_GETVALUE), 14);
    // Dragging into the lower half reverses the direction.
    g_changes.clear();
    session->press(x, upper);
    session->advance(140);
    session->move(x, lower);
    session->advance(300);
    session->release(x, lower);
    ASSERT_GE(g_changes.size(), 4u);
    EXPECT_GT(g_changes[1].second, g_changes[0].second);
    EXPECT_LT(g_changes.back().second, g_changes[g_changes.size() - 2].second);
}

TEST_F(Controls, SpinPaintsTwoBlackTrianglesOnButtonFace) {
    HWND spin = child(ZYM_SPIN_CLASS, 0, 10, 10, 16, 24, 7);
    const int left = ORIGIN + 10, top = ORIGIN + 10;
    const uint32_t face = [] {
        const COLORREF c = GetSysColor(COLOR_BTNFACE);
        return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }();
    EXPECT_EQ(session->pixel(left + 8, top + 12), 0u) << "the middle line";
    EXPECT_EQ(session->pixel(left + 8, top + 6), 0u) << "inside the upper triangle";
    EXPECT_EQ(session->pixel(left + 8, top + 17), 0u) << "inside the lower triangle";
    EXPECT_EQ(session->pixel(left + 1, top + 3), face) << "beside the upper triangle";
    EXPECT_EQ(session->pixel(left + 14, top + 21), face) << "beside the lower triangle";
    EXPECT_TRUE(session->screenshot(std::string(ZYM_BINARY_DIR) + "/spin_control.png", spin));
}

BOOL look_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    static WORD max = 0, brush = 0;
    if (message == WM_INITDIALOG) {
        brush = static_cast<WORD>(CreateSolidBrush(RGB(255, 0, 0)));
        SendDlgItemMessage(dialog, PANIC_METER, MTR_SETRANGE, 56, 0);
        SendDlgItemMessage(dialog, PANIC_METER, MTR_SETPOS, 30, 0);
        return TRUE;
    }
    return PROCPANICDLGBOX(&max, &brush, dialog, message, lParam, nullptr);
}

TEST_F(Controls, PanicDialogLooks) {
    for (const char* dpi : {"96", "120"}) {
        HWND dialog{};
        run([&] {
            WriteProfileString("Desktop", "LogPixels", dpi);
            dialog =
                CreateDialog(block->hInstance, MAKEINTRESOURCE(PANIC_DIALOG), parent, look_proc);
            ShowWindow(dialog, SW_SHOW);
            UpdateWindow(dialog);
        });
        settle();
        ASSERT_TRUE(dialog);
        const std::string path = std::string(ZYM_BINARY_DIR) + "/panic_dialog_" + dpi + "dpi.png";
        EXPECT_TRUE(session->screenshot(path, dialog)) << path;
        run([&] { DestroyWindow(dialog); });
    }
}

} // namespace
} // namespace player_test
