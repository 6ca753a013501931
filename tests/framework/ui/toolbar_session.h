// A toolbar control in a window of its own, made from the module that
// carries the framework's pictures and controls, with a small picture of
// two images the tests know and the owner's WM_COMMANDs recorded.
#pragma once

#include "command_recorder.h"

#include "framework/ui/toolbar.h"

#include "testing/harness.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>

#include <gtest/gtest.h>

#include <vector>

namespace ui_test {

using win16::testing::Session;

using Note = Command;

constexpr int kParentX = 40, kParentY = 60;
constexpr WORD kToolbarId = 3224;
constexpr Note down(WORD command) {
    return {kToolbarId, MAKELONG(command, TBN_BUTTONDOWN)};
}
constexpr Note up(WORD command) {
    return {kToolbarId, MAKELONG(command, TBN_BUTTONUP)};
}
constexpr Note click(WORD command) {
    return {command, 0};
}

inline ToolButton button(int16_t image, WORD command, BYTE style = TBS_BUTTON,
                         BYTE state = TBB_ENABLED) {
    return {image, command, state, style};
}
inline ToolButton separator(int16_t width) {
    return {width, TB_SEPARATOR_COMMAND, TBB_ENABLED, TBS_SEPARATOR};
}

// Picture colours the tests know: silver face with a black 4 x 4 square.
constexpr COLORREF kSilver = RGB(192, 192, 192);

class Toolbar : public ::testing::Test {
protected:
    void SetUp() override {
        commands.clear();
        client = s.start_client("client", [this] {
            library = LoadLibrary(ZYM_PICTURES_FIXTURE);
            WNDCLASS wc{};
            wc.lpfnWndProc = command_recorder;
            wc.lpszClassName = "ToolbarOwner";
            wc.hbrBackground = HBRUSH{static_cast<uint16_t>(COLOR_WINDOW + 1)};
            RegisterClass(&wc);
            owner = CreateWindow("ToolbarOwner", "", WS_POPUP | WS_VISIBLE, kParentX, kParentY, 400,
                                 200, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
            toolbar = CreateWindow(ZYM_TOOLBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0,
                                   10, 10, owner, HMENU{kToolbarId}, library, nullptr);
            picture = CreateBitmap(16 * 2, 15, 1, 24, nullptr);
            HDC dc = CreateCompatibleDC(HDC{});
            HGDIOBJ old = SelectObject(dc, picture);
            HBRUSH silver = CreateSolidBrush(kSilver);
            RECT all{0, 0, 32, 15};
            FillRect(dc, &all, silver);
            DeleteObject(silver);
            PatBlt(dc, 6, 5, 4, 4, BLACKNESS);
            PatBlt(dc, 16 + 6, 5, 4, 4, BLACKNESS);
            SelectObject(dc, old);
            DeleteDC(dc);
        });
        ASSERT_TRUE(toolbar);
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT r = 0;
        s.call_in(client, [&] { r = SendMessage(toolbar, message, wParam, lParam); });
        return r;
    }
    void add(std::vector<ToolButton> buttons) {
        ASSERT_EQ(send(TBM_ADDBITMAP, 2, MAKELPARAM(0, static_cast<WORD>(picture))), 0);
        ASSERT_EQ(send(TBM_ADDBUTTONS, static_cast<WPARAM>(buttons.size()),
                       reinterpret_cast<LPARAM>(buttons.data())),
                  1);
        s.run_until_idle();
    }
    // Screen position of a point of the toolbar's client area.
    POINT at(int x, int y) {
        POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        s.call_in(client, [&] { ClientToScreen(toolbar, &p); });
        return p;
    }
    void click_at(int x, int y) {
        const POINT p = at(x, y);
        s.click(p.x, p.y);
        s.run_until_idle();
    }
    uint32_t pixel(int x, int y) {
        const POINT p = at(x, y);
        return s.pixel(p.x, p.y);
    }
    int paint_top() {
        RECT r;
        s.call_in(client, [&] { GetClientRect(toolbar, &r); });
        return (r.bottom - TB_BUTTON_HEIGHT) / 2;
    }
    static uint32_t rgb(COLORREF c) {
        return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    uint32_t sys(int element) {
        COLORREF c = 0;
        s.call_in(client, [&] { c = GetSysColor(element); });
        return rgb(c);
    }

    Session s;
    HTASK client{};
    HINSTANCE library{};
    HWND owner{};
    HWND toolbar{};
    HBITMAP picture{};
};

} // namespace ui_test
