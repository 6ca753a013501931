// The session: the platform state of one process, from boot to end.
//
// A program built with add_win16_program gets the platform's main(), which
// boots the session, registers the program module and the libraries it
// imports, runs each library's entry once, runs WinMain in the program's task
// and ends the process with WinMain's result once the last task has ended.
// Tests boot a session of their own with boot_session() (it is also booted
// on first use of the kernel).
#pragma once

#include <win16/module.h>
#include <win16/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace win16::kernel {

// Idempotent.
void boot_session();

// The whole life of a program process: main() of add_win16_program.
int run_program_process(int argc, char** argv);

// Runs on the main thread of a program process while its tasks run (the
// display registers its event pump here, at any time: the main thread picks
// it up when it is set); stop is requested once the last task has ended, and
// the loop must then return. Until one is set the main thread just waits.
void set_main_loop(std::function<void(std::stop_token)> loop);

// Registers the program module whose descriptor is in the shared object
// dl_handle (null: the executable itself) and starts an instance of it as a
// task: WinExec without the file checks. Returns the instance (above 31) or
// a WinExec error code.
UINT start_program(void* dl_handle, const std::string& cmd_line, UINT show);

// The Windows directory: $ZYM_WINDIR, else $XDG_CONFIG_HOME/yuledays, else
// ~/.config/yuledays. Not created here (writers create it).
std::filesystem::path windows_directory();
// Creates the Windows directory (mode 0700) when missing; false on failure.
bool ensure_windows_directory();
// The private runtime directory: $XDG_RUNTIME_DIR/yuledays, or without
// XDG_RUNTIME_DIR /tmp/yuledays-<uid>; created with mode 0700. One found as
// a link, not a directory, another user's or open to others is refused
// (nullopt, and said once on standard error with the folder and why): what
// is in it may have been put there by anyone.
std::optional<std::filesystem::path> runtime_directory();

// The one debug sink: one line per call, to the capture when one is
// installed, and to standard error when ZYM_DEBUG selects its category.
// ZYM_DEBUG is a comma-separated list of category names ("mmsystem,user"),
// or any other non-empty value but "0" for all of them.
enum class DebugCategory {
    Program,  // OutputDebugString of the programs and libraries
    Kernel,   // tasks, modules, the clock
    User,     // windows and messages
    Mmsystem, // MIDI devices and the timer
    Display,  // the screen backend
};
bool debug_enabled(DebugCategory category);
void debug_output(DebugCategory category, std::string_view text);
// Installs (or with an empty function removes) the harness's capture.
void set_debug_capture(std::function<void(std::string_view)> capture);

// Hook through which FatalAppExit shows its text (installed by the
// windowing layer).
void set_fatal_exit_hook(std::function<void(const char*)> hook);

// The end of a program process's session.
//
// SIGINT, SIGTERM and SIGHUP end the session the same way whatever the
// screen: the window manager's hook tells the programs as Windows tells
// them at the end of a session, every task leaves its loop, and the process
// ends with the program's result. A signal the process was started with
// ignored stays ignored (a shell's background job, nohup). Should the end take longer than
// kSessionEndLimit (a task that never comes back to its loop, a screen
// library that hangs while closing), or should a second signal come, the
// process ends at once and says so on standard error.
inline constexpr std::chrono::milliseconds kSessionEndLimit{900};
// Installed by run_program_process before anything else starts, so that no
// library (SDL's audio, for one) puts a handler of its own in place.
void watch_session_signals(const std::string& program_name);
// Run (on a thread of its own or in the calling task) when the session is
// to end; a hook set after the request runs at once.
void set_session_end_hook(std::function<void()> hook);
// Asks for the end of the session. From any thread but interrupt time;
// every request after the first one does nothing.
void end_session();
// Whether the session was asked to end.
bool session_ending();

} // namespace win16::kernel
