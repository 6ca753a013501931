// The sessions of the pictures' tests: a client task that loads the module
// carrying the framework's pictures, controls and resources under the
// library's name, with a main window; the About box's with the About
// picture loaded and a box to open, the services' with a program module
// of its own.
#pragma once

#include "fixture_calls.h"

#include "framework/engine/core.h"
#include "framework/engine/player.h"
#include "framework/pictures/about.h"
#include "framework/pictures/pictures.h"

#include "testing/harness.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pictures_test {

using win16::testing::Session;
using win16::testing::WindowInfo;

struct Shown {
    AboutState state{};
    AppBlock app{};
    LPARAM creation = 1;
    int16_t beta = 0;
    int result = -2;
};
inline Shown* g_shown = nullptr;

inline BOOL CALLBACK about_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return PROCABOUT(&g_shown->state, "Yuledays", 2200, "1995 General MIDI Yuledays", g_shown->beta,
                     &g_shown->app, dialog, message, wParam, lParam);
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override {
        g_shown = &shown;
        client = s.start_client("client", [this] {
            library = LoadLibrary(ZYM_PICTURES_FIXTURE);
            block = GETDLLBLOCKADDR();
            GETBITMAPFROMRESOURCE(library, ZYM_ABOUT_PICTURE_ID, &block->hAboutDib,
                                  &block->hAboutPalette);
            COLORLUDBACKGROUND();
            main = CreateWindow("STATIC", "Yuledays", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND{},
                                HMENU{}, HINSTANCE{}, nullptr);
        });
        shown.app.dllBlock = block;
        shown.app.hwndMain = main;
        shown.app.hwndActive = main;
        shown.app.outSeqIndex = 3;
    }

    // Opens the box in a task of its own (it is modal) and lets it settle.
    void open(UINT template_id) {
        s.start_task("about", [this, template_id] {
            shown.result = DialogBoxParam(library, MAKEINTRESOURCE(template_id), main, about_proc,
                                          shown.creation);
            return 0;
        });
        s.run_until_idle();
        dialog = s.find("", "About");
        ASSERT_TRUE(dialog);
    }

    std::optional<WindowInfo> control(const std::string& text) {
        for (const WindowInfo& top : s.window_tree()) {
            if (top.hwnd == dialog) {
                for (const WindowInfo& child : top.children) {
                    if (child.text == text) {
                        return child;
                    }
                }
            }
        }
        return std::nullopt;
    }

    int font_height(int id) {
        int height = 0;
        s.call_in(client, [&] {
            HFONT font{static_cast<uint16_t>(SendDlgItemMessage(dialog, id, WM_GETFONT, 0, 0))};
            LOGFONT lf{};
            GetObject(font, sizeof lf, &lf);
            height = lf.lfHeight;
        });
        return height;
    }

    Session s;
    HTASK client{};
    HINSTANCE library{};
    DllBlock* block = nullptr;
    HWND main{};
    HWND dialog{};
    Shown shown;
};

class Services : public ::testing::Test {
protected:
    void SetUp() override {
        client = s.start_client("client", [this] {
            library = LoadLibrary(ZYM_PICTURES_FIXTURE);
            program = LoadLibrary(ZYM_CLIENT_FIXTURE);
            main = CreateWindow("STATIC", "main", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, HWND{},
                                HMENU{}, HINSTANCE{}, nullptr);
        });
        ASSERT_GT(static_cast<uint16_t>(program), 31);
    }

    // The text of the message box on the screen, and then closes it.
    std::string box_text(const std::string& caption) {
        std::string text;
        for (const WindowInfo& top : s.window_tree()) {
            if (top.text == caption) {
                for (const WindowInfo& child : top.children) {
                    if (child.class_name == "STATIC" && !child.text.empty()) {
                        text = child.text;
                    }
                }
            }
        }
        s.key(VK_RETURN);
        s.run_until_idle();
        return text;
    }

    Session s;
    HTASK client{};
    HINSTANCE library{};
    HINSTANCE program{};
    HWND main{};
};

} // namespace pictures_test
