// Modules, resources, WinExec and previous instances. Every case boots its
// own session (one process per case).
#include "kernel/modules.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "ktestlib.h"
#include "temp_dir.h"

#include <win16/kernel.h>

#include <gtest/gtest.h>

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace win16::kernel;

const std::string kBin = std::string(ZYM_BINARY_DIR) + "/bin/";

// Runs body as a task and returns its exit code.
int in_task(std::function<int()> body) {
    return wait_for_task(start_task("DRIVER", HINSTANCE(), std::move(body))).value_or(-1000);
}

bool is_error(HINSTANCE h) {
    return h.value < 32;
}

TEST(Modules, EntryAtFirstLoadExitAtLastFree) {
    const HINSTANCE first = LoadLibrary("KTESTLIB");
    ASSERT_FALSE(is_error(first)) << first.value;
    KTestCounts counts = KTESTCOUNTS();
    EXPECT_EQ(counts.entries, 1);
    EXPECT_EQ(counts.entry_instance, first);
    EXPECT_EQ(counts.entry_heap_size, 1024);
    EXPECT_EQ(counts.usage_at_entry, 1);
    EXPECT_EQ(GetModuleUsage(first), 1);

    // Other spellings of the name find the same module.
    EXPECT_EQ(LoadLibrary("ktestlib.dll"), first);
    EXPECT_EQ(GetModuleHandle("KTestLib.DLL"), first);
    EXPECT_EQ(GetModuleUsage(first), 2);
    EXPECT_EQ(KTESTCOUNTS().entries, 1);

    FreeLibrary(first);
    EXPECT_EQ(GetModuleUsage(first), 1);
    EXPECT_EQ(KTESTCOUNTS().exits, 0);
    FreeLibrary(first);
    EXPECT_EQ(KTESTCOUNTS().exits, 1);
    EXPECT_FALSE(GetModuleHandle("KTESTLIB"));
    EXPECT_EQ(GetModuleUsage(first), 0);
    FreeLibrary(first); // nothing left to free
    EXPECT_EQ(KTESTCOUNTS().exits, 1);

    // A new first load runs the entry again.
    const HINSTANCE again = LoadLibrary("KTESTLIB");
    ASSERT_FALSE(is_error(again));
    EXPECT_EQ(KTESTCOUNTS().entries, 2);
}

TEST(Modules, LoadFailures) {
    std::vector<std::string> debug;
    set_debug_capture([&](std::string_view s) { debug.emplace_back(s); });
    TempDir dir;
    TempDir::write(dir.path() / "notes.txt", "not a module");
    struct Case {
        std::string name;
        UINT error;
    };
    const Case cases[] = {
        {"NOSUCHLIB", 2},
        {(dir.path() / "missing.so").string(), 2},
        {(dir.path() / "notes.txt").string(), 11},
        {kBin + "ktestapp", 11}, // a program, not a library
        {"KFAILLIB", 20},        // its entry refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadLibrary(c.name.c_str()).value, c.error);
    }
    EXPECT_FALSE(GetModuleHandle("KFAILLIB"));
    EXPECT_FALSE(GetModuleHandle("KTESTAPP"));
    int entries = 0, exits = 0;
    for (const std::string& line : debug) {
        entries += line == "KFAILLIB entry";
        exits += line == "KFAILLIB exit";
    }
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(exits, 0); // a refused load never gets the exit routine
    set_debug_capture(nullptr);
}

TEST(Modules, ExportsByNameAndOrdinal) {
    const HINSTANCE lib = LoadLibrary("KTESTLIB");
    ASSERT_FALSE(is_error(lib));
    const auto add = win16::proc_as<LONG (*)(LONG, LONG)>(GetProcAddress(lib, "KTESTADD"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(5)), GetProcAddress(lib, "KTESTADD"));
    EXPECT_EQ(GetProcAddress(lib, "ktestadd"), GetProcAddress(lib, "KTESTADD"));
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(1)), win16::to_farproc(&KTESTCOUNTS));
    EXPECT_EQ(GetProcAddress(lib, "KTestReport"), win16::to_farproc(&KTESTREPORT));
    EXPECT_EQ(GetProcAddress(lib, "NOSUCH"), nullptr);
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(99)), nullptr);
    EXPECT_EQ(GetProcAddress(lib, MAKEINTRESOURCE(0)), nullptr); // name-only exports have none
    EXPECT_EQ(GetProcAddress(HINSTANCE(), "KTESTADD"), nullptr);
}

TEST(Modules, FileNameAndHandles) {
    const HINSTANCE lib = LoadLibrary("KTESTLIB");
    char path[512];
    const int n = GetModuleFileName(lib, path, sizeof path);
    EXPECT_EQ(std::string(path), std::filesystem::canonical(kBin + "libktestlib.so").string());
    EXPECT_EQ(n, lstrlen(path));
    char small[6];
    EXPECT_EQ(GetModuleFileName(lib, small, sizeof small), 5);
    EXPECT_EQ(std::string(small), std::string(path, 5));
    EXPECT_EQ(GetModuleHandle(path), lib);
    EXPECT_EQ(GetModuleFileName(HINSTANCE(999), path, sizeof path), 0);
    EXPECT_EQ(module_name(lib), "KTESTLIB");
    // Handles of other kinds are no modules.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    EXPECT_EQ(GetModuleUsage(block), 0);
    EXPECT_EQ(GlobalFree(lib), lib); // and a module is no global block
    EXPECT_EQ(GetModuleUsage(lib), 1);
}

TEST(Resources, FindLoadLockSizeFree) {
    const HINSTANCE lib = LoadLibrary("KTESTLIB");
    const std::string carol = TempDir::read(std::string(ZYM_SOURCE_DIR) +
                                            "/tests/platform/kernel/modules/data/carol.bin");
    const HRSRC r = FindResource(lib, MAKEINTRESOURCE(10001), MAKEINTRESOURCE(1000));
    ASSERT_TRUE(r);
    EXPECT_EQ(FindResource(lib, "#10001", "#1000"), r);
    EXPECT_EQ(SizeofResource(lib, r), carol.size());
    const HGLOBAL loaded = LoadResource(lib, r);
    ASSERT_TRUE(loaded);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, carol.size()), carol);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 8, 0u);
    EXPECT_EQ(GlobalHandle(bytes + 3), loaded); // a global block like any other
    EXPECT_EQ(LoadResource(lib, r), loaded);    // loaded once, counted
    EXPECT_FALSE(FreeResource(loaded));
    EXPECT_EQ(GlobalSize(loaded), carol.size());
    EXPECT_FALSE(FreeResource(loaded));
    EXPECT_EQ(GlobalSize(loaded), 0u); // released
    EXPECT_TRUE(FreeResource(loaded)); // nothing to release any more

    struct Case {
        const char* name;
        LPCSTR id;
        LPCSTR type;
        DWORD size; // 0: absent
    };
    const Case cases[] = {
        {"host image", MAKEINTRESOURCE(102), MAKEINTRESOURCE(1001), 4},
        {"C++ table", MAKEINTRESOURCE(5), RT_RCDATA, 5},
        {"named", "mydata", "Custom", 12},
        {"named by number", MAKEINTRESOURCE(0), "CUSTOM", 0},
        {"wrong type", MAKEINTRESOURCE(10001), MAKEINTRESOURCE(1001), 0},
        {"wrong id", MAKEINTRESOURCE(10002), MAKEINTRESOURCE(1000), 0},
        {"bad number", "#10x01", MAKEINTRESOURCE(1000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HRSRC found = FindResource(lib, c.id, c.type);
        EXPECT_EQ(bool(found), c.size != 0);
        EXPECT_EQ(SizeofResource(lib, found), c.size);
    }
    EXPECT_FALSE(FindResource(HINSTANCE(), MAKEINTRESOURCE(5), RT_RCDATA));
    EXPECT_NE(find_resource_entry(lib, MAKEINTRESOURCE(5), RT_RCDATA), nullptr);
}

TEST(Resources, GoWithTheirModule) {
    const HINSTANCE lib = LoadLibrary("KTESTLIB");
    const HRSRC r = FindResource(lib, MAKEINTRESOURCE(10001), MAKEINTRESOURCE(1000));
    const HGLOBAL loaded = LoadResource(lib, r);
    ASSERT_TRUE(r && loaded);
    FreeLibrary(lib); // the last user: the module leaves the registry
    ASSERT_FALSE(GetModuleHandle("KTESTLIB"));
    EXPECT_EQ(GetModuleUsage(lib), 0);
    EXPECT_EQ(GlobalSize(loaded), 0u); // the loaded copy went with the module
    EXPECT_EQ(GlobalFree(loaded), loaded);

    // Loaded again, the module and its resources have handles of their own;
    // the old ones name nothing.
    const HINSTANCE again = LoadLibrary("KTESTLIB");
    ASSERT_FALSE(is_error(again));
    EXPECT_NE(again, lib);
    EXPECT_EQ(GetModuleUsage(lib), 0);
    const HRSRC found = FindResource(again, MAKEINTRESOURCE(10001), MAKEINTRESOURCE(1000));
    EXPECT_TRUE(found);
    EXPECT_NE(found, r);
    EXPECT_EQ(SizeofResource(again, r), 0u);
    EXPECT_FALSE(LoadResource(again, r));
}

TEST(Resources, LoadString) {
    const HINSTANCE lib = LoadLibrary("KTESTLIB");
    struct Case {
        UINT id;
        int size;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {1, 64, 8, "Yuledays"}, // the first entry of an id
        {1, 9, 8, "Yuledays"},
        {1, 5, 4, "Yule"}, // truncated to the buffer
        {1, 1, 0, ""},
        {2, 64, 15, "December %i, %i"},
        {3, 64, 21, "from the second table"},
        {7, 64, 0, ""}, // present but empty
        {4, 64, 0, ""}, // absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadString(lib, c.id, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.text);
    }
    char buffer[4] = "abc";
    EXPECT_EQ(LoadString(lib, 1, buffer, 0), 0);
    EXPECT_STREQ(buffer, "abc"); // a size of 0 writes nothing
    EXPECT_EQ(LoadString(HINSTANCE(), 1, buffer, 4), 0);
}

TEST(WinExec, TwoInstancesShareTheLibraryAndCountAsItsUsers) {
    TempDir dir; // a runtime directory of its own: no other test's instances
    const std::string app = kBin + "ktestapp";
    std::vector<UINT> started;
    const int code = in_task([&] {
        const HTASK driver = GetCurrentTask();
        started.push_back(WinExec((app + " first").c_str(), 1));
        if (started[0] < 32)
            return 1;
        // The library's entry ran while WinExec loaded it, in the caller.
        const KTestCounts counts = KTESTCOUNTS();
        EXPECT_EQ(counts.entries, 1);
        EXPECT_EQ(counts.entry_task, driver);
        const HMODULE lib = GetModuleHandle("KTESTLIB");
        const HMODULE program = GetModuleHandle("KTESTAPP");
        EXPECT_EQ(GetModuleUsage(lib), 1);
        EXPECT_EQ(GetModuleUsage(program), 1);
        Yield(); // the first instance runs to its wait
        EXPECT_EQ(KTESTREPORTCOUNT(), 1);

        started.push_back(WinExec(("\"" + app + "\"   second").c_str(), 1));
        if (started[1] < 32)
            return 2;
        Yield();
        EXPECT_EQ(KTESTCOUNTS().entries, 1);
        EXPECT_EQ(GetModuleUsage(lib), 2);
        EXPECT_EQ(GetModuleUsage(program), 2);
        EXPECT_EQ(GetModuleUsage(HINSTANCE(started[1])), 2); // instance handles work too
        EXPECT_EQ(module_of(HINSTANCE(started[1])), program);
        char path[512];
        GetModuleFileName(HINSTANCE(started[0]), path, sizeof path);
        EXPECT_EQ(std::string(path), std::filesystem::canonical(app).string());

        wake(instance_task(HINSTANCE(started[0])));
        Yield(); // the first instance ends
        EXPECT_EQ(GetModuleUsage(lib), 1);
        EXPECT_EQ(GetModuleUsage(program), 1);
        EXPECT_EQ(KTESTCOUNTS().exits, 0);

        wake(instance_task(HINSTANCE(started[1])));
        Yield();
        EXPECT_EQ(KTESTCOUNTS().exits, 1); // the last user has gone
        EXPECT_FALSE(GetModuleHandle("KTESTLIB"));
        EXPECT_FALSE(GetModuleHandle("KTESTAPP"));
        return 0;
    });
    ASSERT_EQ(code, 0);
    ASSERT_EQ(KTESTREPORTCOUNT(), 2);
    const KTestReport a = KTESTREPORTAT(0), b = KTESTREPORTAT(1);
    EXPECT_EQ(a.instance.value, started[0]);
    EXPECT_FALSE(a.previous);
    EXPECT_STREQ(a.cmd_line, "first");
    EXPECT_EQ(b.instance.value, started[1]);
    EXPECT_EQ(b.previous.value, started[0]); // the instance running before it
    EXPECT_STREQ(b.cmd_line, "second");
    EXPECT_NE(a.task, b.task);
    EXPECT_NE(a.instance, b.instance);
}

TEST(WinExec, FromANonTaskThreadTheEntriesRunInTheNewTask) {
    TempDir dir; // a runtime directory of its own: no other test's instances
    const UINT h = WinExec((kBin + "ktestapp quit").c_str(), 0);
    ASSERT_GT(h, 31u);
    wait_for_all_tasks();
    ASSERT_EQ(KTESTREPORTCOUNT(), 1);
    EXPECT_EQ(KTESTCOUNTS().entry_task, KTESTREPORTAT(0).task);
    EXPECT_EQ(KTESTCOUNTS().exits, 1);
}

TEST(WinExec, ALibraryThatRefusesFailsTheStart) {
    TempDir dir;
    const std::string app = kBin + "kfailapp";
    // Started by a task: the entry runs in WinExec, which reports it.
    EXPECT_EQ(in_task([&] { return int(WinExec(app.c_str(), 1)); }), 20);
    EXPECT_FALSE(GetModuleHandle("KFAILAPP"));
    EXPECT_FALSE(GetModuleHandle("KFAILLIB"));
    // Started from a non-task thread: the entry runs in the new task, which
    // ends without WinMain and leaves nothing registered.
    const UINT h = WinExec(app.c_str(), 1);
    ASSERT_GT(h, 31u);
    wait_for_all_tasks();
    EXPECT_FALSE(GetModuleHandle("KFAILAPP"));
    EXPECT_FALSE(GetModuleHandle("KFAILLIB"));
    EXPECT_EQ(GetModuleUsage(HINSTANCE(uint16_t(h))), 0);
}

TEST(WinExec, RefusesWhatIsNotAProgramImage) {
    TempDir dir;
    const auto p = [&](const char* name) { return (dir.path() / name).string(); };
    TempDir::write(p("text.exe"), "MZ this is no image");
    TempDir::write(p("empty.exe"), "");
    TempDir::write(p("short.exe"), std::string("\x7f"
                                               "ELF\x02\x01",
                                               6));
    std::filesystem::copy_file(kBin + "ktestapp", p("open.exe"));
    chmod(p("open.exe").c_str(), 0777);
    struct Case {
        std::string command;
        UINT error;
    };
    const Case cases[] = {
        {p("missing.exe"), 2},
        {p("nodir/missing.exe"), 3},
        {"", 2},
        {p("text.exe"), 11},
        {p("empty.exe"), 11},
        {p("short.exe"), 11},
        {dir.path().string(), 11},     // a directory
        {kBin + "libktestlib.so", 11}, // a library, no program
        {"/bin/true", 11},             // an executable, no image
        {p("open.exe"), 5},            // anyone could have changed it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(WinExec(c.command.c_str(), 1), c.error);
    }
    EXPECT_EQ(WinExec(nullptr, 1), 2u);
    EXPECT_EQ(live_task_count(), 0u);
    EXPECT_FALSE(GetModuleHandle("KTESTLIB"));
}

int spawn_and_wait(const std::string& program) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(PreviousInstance, SeenAcrossProcessesOfTheUser) {
    TempDir dir; // sets a private XDG_RUNTIME_DIR for this process and its children
    const std::string exe = kBin + "kprevexe";
    EXPECT_EQ(spawn_and_wait(exe), 4); // nothing runs

    // A process that died leaves its file behind; it is no instance.
    const auto runtime = runtime_directory();
    ASSERT_TRUE(runtime);
    TempDir::write(*runtime / "KPREV.999999.instance", "");
    EXPECT_EQ(spawn_and_wait(exe), 4);
    EXPECT_FALSE(std::filesystem::exists(*runtime / "KPREV.999999.instance"));

    const UINT running = WinExec((kBin + "kprevimage wait").c_str(), 1);
    ASSERT_GT(running, 31u);
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(spawn_and_wait(exe), 3); // this process runs an instance
    EXPECT_EQ(spawn_and_wait(exe), 3);

    wake(instance_task(HINSTANCE(running)));
    wait_for_all_tasks();
    EXPECT_EQ(spawn_and_wait(exe), 4);
}

TEST(ProgramProcess, MainLoopRunsOnTheMainThreadUntilTheTasksEnd) {
    TempDir dir; // a runtime directory of its own: no other test's instances
    EXPECT_EQ(spawn_and_wait(kBin + "kloopexe"), 6);
}

} // namespace
