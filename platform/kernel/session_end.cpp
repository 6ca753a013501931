// The end of a program process's session: the signals that ask for it, the
// window manager's hook that carries it out, and the limit on how long it
// may take.
//
// The signal handler only writes the signal's number into a pipe; a thread
// of its own reads it and does the rest, outside interrupt time. The hook
// runs on that thread (or in the task that sets it, when the request came
// first), without the system lock: it starts a task of its own to talk to
// the windows.
#include "kernel/internal.h"
#include "kernel/process_wide.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace win16::kernel {

namespace {

// SIGHUP too: the terminal the program was started from has gone.
constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};

struct EndState {
    std::mutex mutex; // the hook and the names below
    std::function<void()> hook;
    std::string program = "program";
    std::optional<int> result;
    std::atomic<bool> requested{false};
    std::atomic<bool> hook_ran{false};
    std::atomic<bool> limit_started{false};
    int pipe[2] = {-1, -1};
};

EndState& end_state() {
    // Never destroyed: the watch thread may outlive static destruction.
    return process_wide<EndState>();
}

void on_signal(int signal) {
    const char c = static_cast<char>(signal);
    const int saved = errno;
    const ssize_t written = write(end_state().pipe[1], &c, 1);
    (void)written;
    errno = saved;
}

// The end took too long, or the user asked twice: the process ends now.
// Whatever the program had to save it saved when its task ended; without a
// result the program never got that far, which the exit code says.
[[noreturn]] void end_now(const char* why) {
    EndState& s = end_state();
    std::string program;
    std::optional<int> result;
    {
        std::lock_guard lock(s.mutex);
        program = s.program;
        result = s.result;
    }
    if (!result) {
        std::fprintf(stderr, "%s: %s; ending now\n", program.c_str(), why);
        std::fflush(stderr);
    }
    drop_instance_files();
    std::_Exit(result ? *result : 1);
}

void start_end_limit() {
    if (end_state().limit_started.exchange(true))
        return;
    std::thread([] {
        std::this_thread::sleep_for(kSessionEndLimit);
        end_now("the session did not end in time");
    }).detach();
}

// The request and the hook may meet from either side; the hook runs once.
void run_hook_once(const std::function<void()>& hook) {
    if (hook && !end_state().hook_ran.exchange(true))
        hook();
}

void watch_loop() {
    for (;;) {
        char c = 0;
        const ssize_t n = read(end_state().pipe[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (end_state().requested.load())
            end_now("asked again to end");
        end_session();
    }
}

} // namespace

void watch_session_signals(const std::string& program_name) {
    EndState& s = end_state();
    {
        std::lock_guard lock(s.mutex);
        s.program = program_name;
    }
    if (s.pipe[0] >= 0 || pipe2(s.pipe, O_CLOEXEC) != 0)
        return;
    for (int signal : kWatchedSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(signal, &sa, nullptr);
    }
    std::thread(watch_loop).detach();
}

void set_session_end_hook(std::function<void()> hook) {
    EndState& s = end_state();
    {
        std::lock_guard lock(s.mutex);
        s.hook = hook;
    }
    if (s.requested.load())
        run_hook_once(hook);
}

void end_session() {
    EndState& s = end_state();
    if (s.requested.exchange(true))
        return;
    start_end_limit();
    std::function<void()> hook;
    {
        std::lock_guard lock(s.mutex);
        hook = s.hook;
    }
    // Without the window manager yet, the hook runs when it is set.
    run_hook_once(hook);
}

bool session_ending() {
    return end_state().requested.load();
}

void session_result(int code) {
    EndState& s = end_state();
    std::lock_guard lock(s.mutex);
    s.result = code;
}

} // namespace win16::kernel
