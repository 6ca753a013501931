// The host task: one per session, its message table, and two sessions of
// one user side by side, each with its own host task and image.
#include "core_session.h"
#include "kernel/scheduler.h"
#include "user/lifecycle.h"

#include <win16/gdi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace core_test {
namespace {

namespace fs = std::filesystem;

ino_t inode_of(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

using HostTask = CoreSession;

// The session ends while a client runs that never calls TERMDLL (as a
// program told of the end of the session does not): the host task leaves
// its loop with the others, waits until the client has gone, and then ends
// the library all the same: ports closed, configuration saved.
TEST_F(HostTask, SessionEndEndsTheLibraryOnceTheClientsHaveGone) {
    boot();
    std::atomic<bool> open_when_left{false}, left{false};
    win16::kernel::start_task("client", HINSTANCE(), [&] {
        const HINSTANCE lib = LoadLibrary("ZYMCORE");
        WAITFORDLLSTOINIT(GETDLLBLOCKADDR());
        MSG msg;
        while (GetMessage(&msg, HWND(), 0, 0)) {
            DispatchMessage(&msg);
        }
        open_when_left = outputs[0]->is_open();
        left = true;
        FreeLibrary(lib);
        return 0;
    });
    ASSERT_TRUE(session().run_until_idle());
    ASSERT_TRUE(host_window());
    ASSERT_TRUE(outputs[0]->is_open());
    EXPECT_EQ(ini_text().find("OutThru="), std::string::npos);

    win16::user::request_session_end();
    for (int i = 0; i < 10 && host_window(); ++i) {
        advance_ms(10);
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(open_when_left) << "the library ended under a client that still ran";
    EXPECT_FALSE(outputs[0]->is_open());
    EXPECT_NE(ini_text().find("OutThru="), std::string::npos) << ini_text();
    EXPECT_FALSE(host_window());
}

TEST_F(HostTask, SecondCopyInTheSessionEndsAtOnceAndTheFirstKeepsServing) {
    boot();
    HTASK client = start_client("client");
    const HWND host = host_window();
    ASSERT_TRUE(host);
    const UINT started =
        session().start_program(std::string("\"").append(image_path()).append("\""));
    EXPECT_GT(started, 31u);
    session().run_until_idle();
    EXPECT_EQ(count_windows(session().window_tree(), "ZymTask"), 1);
    EXPECT_EQ(host_window(), host);
    WORD closed = 0, opened = 0;
    run(client, [&] {
        closed = CLOSEOUTPORTS(block());
        opened = OPENOUTPORTS(block());
    });
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(outputs[0]->open_count(), 2);
    EXPECT_TRUE(outputs[0]->is_open());
}

TEST_F(HostTask, ThruMessageTwiceAnswersWithTheResultOfEachSwitch) {
    boot();
    HTASK client = start_client("client");
    LRESULT answers[3] = {-1, -1, -1};
    run(client, [&] { answers[0] = SendMessage(block()->hwndTask, TASKMSG_TOGGLETHRU, 0, 0); });
    EXPECT_EQ(block()->thruOn, 1);
    run(client, [&] { answers[1] = SendMessage(block()->hwndTask, TASKMSG_TOGGLETHRU, 0, 0); });
    EXPECT_EQ(block()->thruOn, 0);
    inputs[0]->refuse_open(MMSYSERR_ALLOCATED);
    run(client, [&] { answers[2] = SendMessage(block()->hwndTask, TASKMSG_TOGGLETHRU, 0, 0); });
    EXPECT_EQ(block()->thruOn, 0);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], MMSYSERR_ALLOCATED);
}

TEST_F(HostTask, SystemColourChangeRefreshesTheAboutBackground) {
    boot();
    HTASK client = start_client("client");
    const COLORREF face = RGB(0x12, 0x34, 0x56);
    run(client, [&] {
        const int element = COLOR_BTNFACE;
        SetSysColors(1, &element, &face);
    });
    auto* dib = static_cast<BYTE*>(GlobalLock(block()->hAboutDib));
    ASSERT_TRUE(dib);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    RGBQUAD entry;
    std::memcpy(&entry, dib + header.biSize + 9 * sizeof(RGBQUAD), sizeof entry);
    GlobalUnlock(block()->hAboutDib);
    EXPECT_EQ(RGB(entry.rgbRed, entry.rgbGreen, entry.rgbBlue), face);
}

// Two processes of one user, each its own session: each has its own host
// task and its own image, and the calendar's one-copy rule still holds
// between them. The second process runs the child test below.
TEST_F(HostTask, TwoSessionsOfOneUserEachHaveTheirOwnHostTask) {
    boot();
    HTASK client = start_client("client");
    ASSERT_TRUE(host_window());
    ASSERT_GT(session().start_program(ONE_COPY_IMAGE), 31u);
    ASSERT_TRUE(session().find("OneCopy"));
    const std::string image = image_path();
    const ino_t inode = inode_of(image);
    ASSERT_NE(inode, 0u);

    const std::string filter = "--gtest_filter=HostTask.DISABLED_ChildSession";
    const std::string self = fs::canonical("/proc/self/exe").string();
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()),
                    const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    setenv("ZYM_TEST_SHARED_RUNTIME", runtime_root().c_str(), 1);
    setenv("ZYM_TEST_PARENT_IMAGE", image.c_str(), 1);
    unsetenv("ZYM_WINDIR");
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ), 0);
    unsetenv("ZYM_TEST_SHARED_RUNTIME");
    unsetenv("ZYM_TEST_PARENT_IMAGE");
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the second session did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second session failed";
    EXPECT_TRUE(fs::exists(runtime_root() + "/child-ran")) << "the second session did not run";

    EXPECT_EQ(inode_of(image), inode) << "the other session wrote over this one's image";
    WORD opened = 0;
    run(client, [&] {
        CLOSEOUTPORTS(block());
        opened = OPENOUTPORTS(block());
    });
    EXPECT_EQ(opened, 1) << "this session's host task no longer serves";
    end_client(client);
    EXPECT_FALSE(host_window());
    EXPECT_FALSE(fs::exists(fs::symlink_status(image)));
}

TEST_F(HostTask, DISABLED_ChildSession) {
    const char* parentImage = std::getenv("ZYM_TEST_PARENT_IMAGE");
    ASSERT_TRUE(parentImage) << "run by TwoSessionsOfOneUserEachHaveTheirOwnHostTask";
    const ino_t parentInode = inode_of(parentImage);
    boot();
    HTASK client = start_client("client");
    ASSERT_TRUE(block());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(block()->initOk, 1);
    EXPECT_EQ(block()->portsOpen, 1);
    EXPECT_TRUE(host_window()) << "the other session's host task hid this one's";
    EXPECT_NE(image_path(), parentImage);
    EXPECT_NE(inode_of(image_path()), 0u);
    EXPECT_EQ(inode_of(parentImage), parentInode);

    session().start_program(ONE_COPY_IMAGE);
    session().run_until_idle();
    EXPECT_FALSE(session().find("OneCopy")) << "a second copy of a one-copy program runs";

    end_client(client);
    EXPECT_FALSE(host_window());
    EXPECT_EQ(inode_of(parentImage), parentInode);
    std::ofstream(runtime_root() + "/child-ran") << "ran";
}

} // namespace
} // namespace core_test
