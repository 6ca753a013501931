// The framework's message boxes, its "not yet available" notice, the file
// dialogs and window placement, with the library's resources in place.
#include "pictures_session.h"

#include "framework/engine/core.h"
#include "framework/engine/player.h"
#include "framework/ui/utilities.h"

#include "testing/harness.h"

#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace pictures_test;

TEST_F(Services, MessagesComeFromTheProgramFirstThenTheLibrary) {
    const struct {
        UINT number;
        const char* text;
    } cases[] = {
        {1020, "The program's own text for 7"}, // the program's replaces the library's
        {1086, "seven"},                        // only the library has it
        {2001, "Only the program has seven"},
        {3333, ""}, // nobody has it: an empty box still shows
    };
    for (const auto& c : cases) {
        int result = -5;
        s.start_task("shows", [&] {
            result = c.number == 1020 ? _DLLWRITEMSG("Yuledays", program, 1, c.number, 7)
                                      : _DLLWRITEMSG("Yuledays", program, 2, c.number, "seven");
            return 0;
        });
        s.run_until_idle();
        ASSERT_TRUE(s.find("", "Yuledays")) << c.number;
        EXPECT_EQ(box_text("Yuledays"), c.text) << c.number;
        EXPECT_EQ(result, IDOK);
    }
}

TEST_F(Services, TemporaryBoxFormatsItsText) {
    s.start_task("shows", [] { return _TEMPMSGBOX("%s Failed", "ZYMTASK"); });
    s.run_until_idle();
    EXPECT_EQ(box_text("Temporary Message Box"), "ZYMTASK Failed");
}

TEST_F(Services, NotYetAvailableClosesItselfAfterTwoSeconds) {
    LONG result = -5;
    AppBlock app{};
    app.hwndMain = main;
    s.start_task("asks", [&] {
        result = FUNCTIONNOTAVAILABLE(&app);
        return 0;
    });
    s.run_until_idle();
    ASSERT_TRUE(s.find("STATIC", "Function Not Yet Available"));
    s.advance(1900);
    EXPECT_TRUE(s.find("STATIC", "Function Not Yet Available"));
    s.advance(200);
    s.run_until_idle();
    EXPECT_FALSE(s.find("STATIC", "Function Not Yet Available"));
    EXPECT_EQ(result, 1);
}

UINT g_seen_registered = 0;
WPARAM g_seen_code = 0;

LRESULT CALLBACK notify_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == g_seen_registered) {
        g_seen_code = wParam;
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(Services, FileDialogsRememberTheFolder) {
    char tmpl[] = "/tmp/zym-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    std::ofstream(dir + "/carol.mid") << "x";
    HWND notify{};
    s.call_in(client, [&] {
        DllBlock* block = GETDLLBLOCKADDR();
        block->registeredMessage = RegisterWindowMessage(ZYM_REGISTERED_MESSAGE_NAME);
        g_seen_registered = block->registeredMessage;
        WNDCLASS wc{};
        wc.lpfnWndProc = notify_proc;
        wc.lpszClassName = "Notified";
        RegisterClass(&wc);
        notify = CreateWindow("Notified", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{},
                              nullptr);
    });

    char filter[] = "MIDI Files (*.mid)|*.mid|All Files|*.*||";
    char file[260] = "song";
    char title[64] = "untouched";
    char directory[260];
    std::strcpy(directory, dir.c_str());
    WORD owner = 0;
    BOOL result = -1;
    s.start_task("saves", [&] {
        result = UTFILESAVEAS(&owner, filter, file, title, "mid", directory, notify, main);
        return 0;
    });
    s.run_until_idle();
    EXPECT_EQ(g_seen_code, REGMSG_FILEDIALOG);
    ASSERT_TRUE(s.find("#32770", "Save As"));
    s.key(VK_RETURN);
    s.run_until_idle();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(std::string(file), dir + "/song.mid");
    EXPECT_EQ(std::string(directory), dir);
    EXPECT_EQ(owner, static_cast<uint16_t>(main));
    EXPECT_STREQ(title, "untouched");
    EXPECT_EQ(std::memcmp(filter, "MIDI Files (*.mid)\0*.mid\0All Files\0*.*\0", 39), 0);

    // Cancelled: nothing chosen, the Open variant's buffer empty, the folder
    // kept.
    std::strcpy(file, "leftover");
    std::strcpy(directory, "/nowhere/in/particular");
    s.start_task("opens", [&] {
        result = UTFILEOPEN(&owner, filter, file, title, "mid", directory, notify, main);
        return 0;
    });
    s.run_until_idle();
    s.key(VK_ESCAPE);
    s.run_until_idle();
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(file, "");
    EXPECT_STREQ(directory, "/nowhere/in/particular");
    std::filesystem::remove_all(dir);
}

TEST_F(Services, WorkingWindowPlacedAndTheMainWindowFittedAroundIt) {
    s.call_in(client, [this] {
        AppBlock app{};
        app.hwndMain = main;
        MoveWindow(main, 20, 30, 400, 300, TRUE);
        HWND work = CreateWindow("STATIC", "work", WS_POPUP | WS_VISIBLE, 5, 5, 200, 100, HWND{},
                                 HMENU{}, HINSTANCE{}, nullptr);
        HWND companion = CreateWindow("STATIC", "bar", WS_POPUP | WS_VISIBLE, 0, 0, 60, 20, HWND{},
                                      HMENU{}, HINSTANCE{}, nullptr);
        const int frame_x = GetSystemMetrics(SM_CXFRAME);
        const int frame_y = GetSystemMetrics(SM_CYFRAME);
        RECT r;
        PLACEWINDOW(&app, work, companion, 1, 40);
        GetWindowRect(work, &r);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 40);
        GetWindowRect(companion, &r);
        EXPECT_EQ(r.left, (200 - 60) / 2);
        EXPECT_EQ(r.top, 30);
        GetWindowRect(main, &r);
        EXPECT_EQ(r.left, 20);
        EXPECT_EQ(r.top, 30);
        EXPECT_EQ(r.right - r.left, 2 * frame_x + 200 + 5);
        EXPECT_EQ(r.bottom - r.top, 2 * frame_y + 100 + 130);

        PLACEWINDOW(&app, work, HWND{}, 2, 100);
        GetWindowRect(work, &r);
        EXPECT_EQ(r.top, 100 - 56);
        GetWindowRect(main, &r);
        EXPECT_EQ(r.bottom - r.top, 2 * frame_y + 100 + 130 - 56);

        PLACEWINDOW(&app, work, HWND{}, 3, 0);
        GetWindowRect(work, &r);
        EXPECT_EQ(r.left, (800 - 200) / 2);
        EXPECT_EQ(r.top, (600 - 100) / 2);
        PLACEWINDOW(&app, work, HWND{}, 4, 0);
        GetWindowRect(work, &r);
        EXPECT_EQ(r.top, 3);
    });
}

} // namespace
