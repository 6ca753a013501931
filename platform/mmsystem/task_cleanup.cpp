#include "mmsystem/task_cleanup.h"

#include "kernel/scheduler.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace win16::mmsystem {

namespace {

std::mutex g_mutex;
std::vector<TaskCleanup>* g_cleanups = nullptr;

} // namespace

void on_task_exit(TaskCleanup cleanup) {
    std::lock_guard lock(g_mutex);
    if (g_cleanups == nullptr) {
        g_cleanups = new std::vector<TaskCleanup>;
        kernel::add_task_exit_hook([](kernel::Task* task) {
            std::vector<TaskCleanup> cleanups;
            {
                std::lock_guard inner(g_mutex);
                cleanups = *g_cleanups;
            }
            for (TaskCleanup fn : cleanups) {
                fn(task);
            }
        });
    }
    if (std::find(g_cleanups->begin(), g_cleanups->end(), cleanup) == g_cleanups->end()) {
        g_cleanups->push_back(cleanup);
    }
}

} // namespace win16::mmsystem
