// The end of a program process, seen from outside (signals, the limit on
// the end, one copy per user), and the runtime folder it trusts. The real
// programs' orderly end is tested by session_end.sh.
#include "kernel/session.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace win16::kernel;
namespace fs = std::filesystem;

const std::string kBin = std::string(ZYM_BINARY_DIR) + "/bin/";

// A program process of the test, its standard error in a file.
class Child {
public:
    Child(const std::string& program, const std::string& arg, const fs::path& errors,
          bool ignore_interrupt = false) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        if (!ignore_interrupt)
            sigaddset(&defaults, SIGINT);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // An ignored SIGINT is handed on as the shell hands it to a
        // background job.
        struct sigaction old {};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        if (ignore_interrupt)
            sigaction(SIGINT, &ignore, &old);
        const std::string path = kBin + program;
        char* argv[] = {const_cast<char*>(path.c_str()),
                        arg.empty() ? nullptr : const_cast<char*>(arg.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), &actions, &attributes, argv, environ) != 0)
            m_pid = -1;
        if (ignore_interrupt)
            sigaction(SIGINT, &old, nullptr);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (m_pid > 0 && !m_status) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }

    // The exit code, or -signal; nullopt when it still runs after limit.
    std::optional<int> wait_end(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_status) {
            int status = 0;
            const pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            else if (std::chrono::steady_clock::now() >= end)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// The program is running once its instance file exists.
bool wait_for_instance(const fs::path& runtime, const std::string& module, pid_t pid) {
    const fs::path file = runtime / (module + "." + std::to_string(pid) + ".instance");
    for (int i = 0; i < 2000 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(file);
}

// The signals a process catches and ignores, from /proc.
struct Dispositions {
    uint64_t caught = 0, ignored = 0;
};
Dispositions dispositions(pid_t pid) {
    Dispositions d;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    char line[256];
    while (f && std::fgets(line, sizeof line, f)) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "SigCgt: %llx", &mask) == 1)
            d.caught = mask;
        if (std::sscanf(line, "SigIgn: %llx", &mask) == 1)
            d.ignored = mask;
    }
    if (f)
        std::fclose(f);
    return d;
}
constexpr uint64_t bit(int signal) {
    return uint64_t{1} << (signal - 1);
}

fs::path runtime_of(const TempDir& dir) {
    return dir.path() / "runtime" / "yuledays";
}

// A program that never gets back to its loop still ends once the limit is
// reached, saying so, and leaves no instance file; a second signal ends it
// at once.
TEST(SessionEnd, ALimitEndsWhatDoesNotEnd) {
    TempDir dir;
    const struct {
        const char* name;
        int signals;
        const char* said;
    } cases[] = {
        {"one signal: the limit", 1, "the session did not end in time; ending now"},
        {"asked twice", 2, "asked again to end; ending now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path errors = dir.path() / "errors";
        Child child("kstayexe", "", errors);
        ASSERT_GT(child.pid(), 0);
        ASSERT_TRUE(wait_for_instance(runtime_of(dir), "KSTAY", child.pid()));
        const auto sent = std::chrono::steady_clock::now();
        for (int i = 0; i < c.signals; ++i) {
            // Two signals sent at once are one: the second comes after a
            // pause.
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(child.pid(), SIGTERM);
        }
        EXPECT_EQ(child.wait_end(std::chrono::seconds(10)), 1);
        const auto took = std::chrono::steady_clock::now() - sent;
        if (c.signals == 2) {
            EXPECT_LT(took, kSessionEndLimit) << "the second signal ends the process at once";
        } else {
            EXPECT_GE(took, kSessionEndLimit);
        }
        EXPECT_NE(TempDir::read(errors).find(c.said), std::string::npos) << TempDir::read(errors);
        EXPECT_FALSE(
            fs::exists(runtime_of(dir) / ("KSTAY." + std::to_string(child.pid()) + ".instance")));
    }
}

// SIGTERM, SIGINT and SIGHUP are the session's, whatever the libraries
// would do; an interrupt the process was started with ignored stays so.
TEST(SessionEnd, TheSessionTakesTheSignalsItWasGiven) {
    TempDir dir;
    for (bool ignore_interrupt : {false, true}) {
        SCOPED_TRACE(ignore_interrupt ? "started with SIGINT ignored" : "started plainly");
        Child child("kstayexe", "", dir.path() / "errors", ignore_interrupt);
        ASSERT_GT(child.pid(), 0);
        ASSERT_TRUE(wait_for_instance(runtime_of(dir), "KSTAY", child.pid()));
        const Dispositions d = dispositions(child.pid());
        EXPECT_TRUE(d.caught & bit(SIGTERM));
        EXPECT_TRUE(d.caught & bit(SIGHUP));
        EXPECT_EQ(bool(d.caught & bit(SIGINT)), !ignore_interrupt);
        EXPECT_EQ(bool(d.ignored & bit(SIGINT)), ignore_interrupt);
    }
}

// While one process of the user runs a program of one copy, another ends
// at once with 0 without running it at all; afterwards it runs again.
TEST(SessionEnd, OneCopyPerUserEndsBeforeItRuns) {
    TempDir dir;
    {
        Child first("konceexe", "wait", dir.path() / "errors.first");
        ASSERT_GT(first.pid(), 0);
        ASSERT_TRUE(wait_for_instance(runtime_of(dir), "KONCE", first.pid()));
        Child second("konceexe", "", dir.path() / "errors.second");
        EXPECT_EQ(second.wait_end(std::chrono::seconds(10)), 0) << "WinMain would say 3";
        kill(first.pid(), SIGKILL);
        first.wait_end(std::chrono::seconds(10));
    }
    Child alone("konceexe", "", dir.path() / "errors.alone");
    EXPECT_EQ(alone.wait_end(std::chrono::seconds(10)), 4);
}

// A runtime folder found as anything but a private folder of ours is not
// used (what is in it may be anyone's): it is left as it was and the
// refusal names it and why.
TEST(RuntimeDirectory, OnlyAPrivateFolderIsTrusted) {
    TempDir dir;
    const fs::path folder = runtime_of(dir);
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* why; // empty: trusted
        mode_t mode_after;
    } cases[] = {
        {"missing: made private", [] {}, "", 0700},
        {"private",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0700);
         },
         "", 0700},
        {"open to all",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0777);
         },
         "was open to others (mode 0777)", 0777},
        {"open to the group",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0750);
         },
         "was open to others (mode 0750)", 0750},
        {"a link", [&] { fs::create_directory_symlink(dir.path(), folder); }, "is a symbolic link",
         0},
        {"a file", [&] { TempDir::write(folder, ""); }, "is not a folder", 0},
        {"another user's",
         [&] {
             fs::create_directory(folder);
             chmod(folder.c_str(), 0700);
             ASSERT_EQ(chown(folder.c_str(), getuid() + 1, getgid()), 0) << "tests run as root";
         },
         "belongs to another user", 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        c.plant();
        testing::internal::CaptureStderr();
        const std::optional<fs::path> got = runtime_directory();
        const std::string said = testing::internal::GetCapturedStderr();
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        if (!*c.why) {
            EXPECT_EQ(got, folder);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_FALSE(got);
            EXPECT_NE(said.find(folder.string() + " " + c.why), std::string::npos) << said;
        }
        if (c.mode_after) {
            EXPECT_EQ(st.st_mode & 07777, c.mode_after) << "the folder was changed";
        }
    }
    fs::remove_all(folder);
}

} // namespace
