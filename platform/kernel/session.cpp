#include "kernel/session.h"

#include "kernel/clock.h"
#include "kernel/internal.h"
#include "kernel/process_wide.h"

#include <win16/kernel.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win16::kernel {

namespace {

struct SessionState {
    std::once_flag booted;
    std::mutex hooks_mutex;
    std::function<void(std::string_view)> capture;
    std::function<void(const char*)> fatal_hook;
    std::function<void(std::stop_token)> main_loop;
    std::condition_variable_any main_loop_set;
};

SessionState& state() {
    return process_wide<SessionState>();
}

std::filesystem::path home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

// Why dir cannot be trusted as a private directory, or nothing when it can:
// it is created (mode 0700) when missing; one found as a link, not a
// directory, another user's or open to others may hold what anyone put
// there, and making it private now would not take those files out again.
std::optional<std::string> untrusted_because(const std::filesystem::path& dir) {
    if (mkdir(dir.c_str(), 0700) == 0)
        return std::nullopt;
    if (errno != EEXIST)
        return std::string("cannot be made: ") + std::strerror(errno);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISLNK(st.st_mode))
        return std::string("is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return std::string("is not a folder");
    if (st.st_uid != getuid())
        return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 0077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return std::string("was open to others (mode ") + mode + ")";
    }
    return std::nullopt;
}

} // namespace

void boot_session() {
    std::call_once(state().booted, [] {
        now_us(); // starts the session clock
        add_deadline_source(task_deadline_source());
    });
}

void set_main_loop(std::function<void(std::stop_token)> loop) {
    {
        std::lock_guard lock(state().hooks_mutex);
        state().main_loop = std::move(loop);
    }
    state().main_loop_set.notify_all();
}

std::function<void(std::stop_token)> wait_for_main_loop(std::stop_token stop) {
    std::unique_lock lock(state().hooks_mutex);
    state().main_loop_set.wait(lock, stop, [] { return bool(state().main_loop); });
    return stop.stop_requested() ? nullptr : state().main_loop;
}

std::filesystem::path windows_directory() {
    if (const char* dir = std::getenv("ZYM_WINDIR"); dir && *dir)
        return dir;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "yuledays";
    return home_directory() / ".config" / "yuledays";
}

bool ensure_windows_directory() {
    std::error_code ec;
    const std::filesystem::path dir = windows_directory();
    if (std::filesystem::is_directory(dir, ec))
        return true;
    std::filesystem::create_directories(dir.parent_path(), ec);
    return mkdir(dir.c_str(), 0700) == 0 || std::filesystem::is_directory(dir, ec);
}

std::optional<std::filesystem::path> runtime_directory() {
    std::filesystem::path dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        dir = std::filesystem::path(runtime) / "yuledays";
    } else {
        // Without a runtime directory of the session, a per-user directory
        // in /tmp, checked like the other so that no one else can plant
        // files in it.
        dir = "/tmp/yuledays-" + std::to_string(getuid());
    }
    if (const std::optional<std::string> why = untrusted_because(dir)) {
        // Said once per process, folder and cause: every start-up step asks.
        struct Said {
            std::mutex mutex;
            std::set<std::string> said;
        };
        Said& s = process_wide<Said>();
        std::lock_guard lock(s.mutex);
        if (s.said.insert(dir.string() + " " + *why).second) {
            std::fprintf(stderr,
                         "The runtime folder %s %s, so what is in it cannot be trusted: it is "
                         "not used. Remove it to start again.\n",
                         dir.c_str(), why->c_str());
            std::fflush(stderr);
        }
        return std::nullopt;
    }
    return dir;
}

namespace {

constexpr const char* kCategoryNames[] = {"program", "kernel", "user", "mmsystem", "display"};

// The categories ZYM_DEBUG selects, one bit each.
unsigned selected_categories(const char* flag) {
    if (!flag || !*flag || std::strcmp(flag, "0") == 0)
        return 0;
    unsigned named = 0;
    std::string_view rest(flag);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        for (unsigned i = 0; i < std::size(kCategoryNames); ++i)
            if (name == kCategoryNames[i])
                named |= 1u << i;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    // A value that names no category ("1", "yes") asks for everything.
    return named ? named : ~0u;
}

} // namespace

bool debug_enabled(DebugCategory category) {
    return selected_categories(std::getenv("ZYM_DEBUG")) & (1u << unsigned(category));
}

void debug_output(DebugCategory category, std::string_view text) {
    std::function<void(std::string_view)> capture;
    {
        std::lock_guard lock(state().hooks_mutex);
        capture = state().capture;
    }
    if (capture)
        capture(text);
    if (debug_enabled(category)) {
        std::string line(text);
        if (line.empty() || line.back() != '\n')
            line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

void set_debug_capture(std::function<void(std::string_view)> capture) {
    std::lock_guard lock(state().hooks_mutex);
    state().capture = std::move(capture);
}

void set_fatal_exit_hook(std::function<void(const char*)> hook) {
    std::lock_guard lock(state().hooks_mutex);
    state().fatal_hook = std::move(hook);
}

} // namespace win16::kernel

void OutputDebugString(LPCSTR text) {
    win16::kernel::debug_output(win16::kernel::DebugCategory::Program, text ? text : "");
}

void FatalAppExit(UINT, LPCSTR message) {
    std::function<void(const char*)> hook;
    {
        std::lock_guard lock(win16::kernel::state().hooks_mutex);
        hook = win16::kernel::state().fatal_hook;
    }
    const char* text = message ? message : "";
    if (hook)
        hook(text);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(nullptr);
    // Other tasks are still running: no static destructors.
    std::_Exit(1);
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const std::string dir = win16::kernel::windows_directory().string();
    if (!buffer || size == 0)
        return static_cast<UINT>(dir.size() + 1);
    if (dir.size() + 1 > size)
        return static_cast<UINT>(dir.size() + 1); // too small: the size needed
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}
