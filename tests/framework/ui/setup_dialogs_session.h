// The set-up dialogs' session: the framework library, two programs of
// the family with their AppBlocks, and the dialogs opened from the first
// with procedures of its own, as a client runs them.
#pragma once

#include "core_session.h"

#include "framework/ui/setup_dialogs.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/utilities.h"

#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <optional>
#include <string>
#include <vector>

namespace core_test {

using win16::testing::WindowInfo;

struct Program {
    AppBlock app{};
    std::vector<WPARAM> sequence_changes; // REGMSG codes the main window heard
    std::vector<WPARAM> commands;
    int result = -2;
};
inline Program* g_first = nullptr;
inline Program* g_second = nullptr;

inline Program* program_of(HWND hwnd) {
    for (Program* p : {g_first, g_second}) {
        if (p && p->app.hwndMain == hwnd) {
            return p;
        }
    }
    return nullptr;
}

inline LRESULT CALLBACK main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Program* p = program_of(hwnd);
    if (p && message == p->app.dllBlock->registeredMessage) {
        p->sequence_changes.push_back(wParam);
        return 0;
    }
    if (p && message == WM_COMMAND) {
        p->commands.push_back(wParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

inline BOOL CALLBACK sequence_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    AppBlock* app = &g_first->app;
    return PROCSMOPDLGBOX("Player", app->hwndMain, app->hwndToolbar, "", dialog, message, wParam,
                          lParam, app, app->dllBlock);
}

inline BOOL CALLBACK thru_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return PROCSETUPTHRU(&g_first->app, dialog, message, wParam);
}

class SetupDialogs : public CoreSession {
protected:
    // The programs outlive the session, whose end still sends their windows
    // messages.
    void SetUp() override {
        CoreSession::SetUp();
        g_first = &first;
        g_second = &second;
    }
    void TearDown() override {
        CoreSession::TearDown();
        g_first = g_second = nullptr;
    }
    Program first, second;

    void make_program(HTASK task, Program& p, const char* title) {
        run(task, [&] {
            WNDCLASS wc{};
            wc.lpfnWndProc = main_proc;
            wc.lpszClassName = "SetupProgram";
            wc.hbrBackground = HBRUSH{static_cast<uint16_t>(COLOR_APPWORKSPACE + 1)};
            RegisterClass(&wc);
            p.app.dllBlock = block();
            p.app.flags = APPFLAG_TRANSPORT | APPFLAG_THRU_INPUT;
            p.app.hwndMain = CreateWindow("SetupProgram", title, WS_POPUP | WS_VISIBLE, 0, 0, 600,
                                          400, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
            p.app.hwndActive = p.app.hwndMain;
        });
    }
    void open(HTASK task, UINT id, DLGPROC proc) {
        const HINSTANCE core = library(task);
        session().start_task("dialog", [core, id, proc] {
            g_first->result =
                DialogBoxParam(core, MAKEINTRESOURCE(id), g_first->app.hwndMain, proc, 0);
            return 0;
        });
        session().run_until_idle();
    }
    HWND dialog() { return session().find("#32770"); }
    std::optional<WindowInfo> child(int id) {
        HWND d = dialog();
        HWND found{};
        session().run_task([&] {
            found = GetDlgItem(d, id);
            return 0;
        });
        for (const WindowInfo& top : session().window_tree()) {
            if (top.hwnd == d) {
                for (const WindowInfo& c : top.children) {
                    if (c.hwnd == found) {
                        return c;
                    }
                }
            }
        }
        return std::nullopt;
    }
    std::string text(int id) {
        auto c = child(id);
        return c ? c->text : std::string("<none>");
    }
    std::vector<std::string> list_items() {
        std::vector<std::string> items;
        HWND list = child(SEQ_LIST)->hwnd;
        const int n = session().run_task(
            [&] { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); });
        for (int i = 0; i < n; ++i) {
            char buffer[64] = {};
            session().run_task([&] {
                return static_cast<int>(
                    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer)));
            });
            items.emplace_back(buffer);
        }
        return items;
    }
    // Double-clicks the list's item at index, as the user would.
    void double_click_item(int index) {
        HWND list = child(SEQ_LIST)->hwnd;
        RECT r{};
        POINT p{};
        session().run_task([&] {
            SendMessage(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
            p = {static_cast<int16_t>((r.left + r.right) / 2),
                 static_cast<int16_t>((r.top + r.bottom) / 2)};
            ClientToScreen(list, &p);
            return 0;
        });
        session().double_click(p.x, p.y);
        session().run_until_idle();
    }
};

} // namespace core_test
