// Calls between the kernel's own parts.
#pragma once

#include <win16/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace win16::kernel {

class Task;
struct DeadlineSource;

// The real time point of a session time (real mode).
std::chrono::steady_clock::time_point session_time_point(uint64_t us);
// The deadlines of waiting tasks, as the clock steps them.
DeadlineSource* task_deadline_source();

// The existing file whose last component differs from path's only in case
// (path itself when it exists or nothing matches).
std::filesystem::path case_blind_path(const std::filesystem::path& path);
// Case-insensitive (Windows-1252) equality of names.
bool names_equal(const char* a, const char* b);

// Blocks until a main loop is registered (it is returned) or stop is
// requested (empty).
std::function<void(std::stop_token)> wait_for_main_loop(std::stop_token stop);

// The program's result, once its task has ended (the session's end then
// only waits for the screen to close).
void session_result(int code);
// Removes this process's instance files: the process ends without its
// tasks ending.
void drop_instance_files();

// Run in an ending task after the exit hooks, holding the lock.
void release_task_modules(Task* task);
void free_task_blocks(Task* task);

// Allocation on behalf of a module rather than a task (resources).
HGLOBAL alloc_module_block(HMODULE owner, UINT flags, DWORD bytes);
void free_module_blocks(HMODULE owner);

} // namespace win16::kernel
