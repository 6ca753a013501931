#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/wake_batch.h"

#include <win16/kernel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace win16::kernel;

// Runs body as a task and returns its exit code.
int run_task(std::function<int()> body) {
    const HTASK t = start_task("TEST", HINSTANCE(), std::move(body));
    const std::optional<int> code = wait_for_task(t);
    return code.value_or(-1000);
}

TEST(Tasks, SwitchOnlyAtYieldPointsAndInTurn) {
    constexpr int kTasks = 4;
    constexpr int kRounds = 200;
    std::atomic<int> running{0};
    std::atomic<bool> overlap{false};
    std::vector<int> turns; // written only while holding the lock
    std::vector<HTASK> handles;
    // Started under the lock, so that none runs before all are in line.
    std::optional<SystemLockGuard> starting;
    starting.emplace();
    for (int id = 0; id < kTasks; ++id) {
        handles.push_back(start_task(std::string("T") + std::to_string(id), HINSTANCE(), [&, id] {
            for (int round = 0; round < kRounds; ++round) {
                if (running.fetch_add(1) != 0)
                    overlap = true;
                turns.push_back(id);
                // Give another thread every chance to barge in.
                for (int spin = 0; spin < 20; ++spin)
                    std::this_thread::yield();
                running.fetch_sub(1);
                Yield();
            }
            return id;
        }));
    }
    starting.reset();
    for (int id = 0; id < kTasks; ++id)
        EXPECT_EQ(wait_for_task(handles[size_t(id)]), id);
    EXPECT_FALSE(overlap);
    ASSERT_EQ(turns.size(), size_t(kTasks * kRounds));
    // Every ready task runs before a yielding one runs again: strict turns,
    // in the order the tasks were started.
    for (size_t i = 0; i < turns.size(); ++i)
        ASSERT_EQ(turns[i], int(i % kTasks)) << "turn " << i;
}

TEST(Tasks, DirectedYieldLetsTheChosenTaskGoFirst) {
    std::vector<std::string> order;
    std::atomic<Task*> chosen{nullptr};
    std::optional<SystemLockGuard> starting;
    starting.emplace();
    const HTASK a = start_task("A", HINSTANCE(), [&] {
        order.push_back("A");
        directed_yield(chosen.load());
        order.push_back("A again");
        return 0;
    });
    start_task("B", HINSTANCE(), [&] {
        order.push_back("B");
        return 0;
    });
    const HTASK c = start_task("C", HINSTANCE(), [&] {
        order.push_back("C");
        return 0;
    });
    chosen = find_task(c);
    starting.reset();
    wait_for_task(a);
    wait_for_all_tasks();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "B", "A again"}));
}

TEST(Tasks, WakeEndsAWaitAndAPendingWakeIsNotLost) {
    std::atomic<Task*> self{nullptr};
    std::vector<std::string> log;
    const HTASK t = start_task("WAITER", HINSTANCE(), [&] {
        self = current_task();
        log.push_back(wait_for_work() ? "woken" : "timeout");
        // A wake that arrives while the task runs makes the next wait
        // return at once.
        wake(current_task());
        log.push_back(wait_for_work() ? "woken" : "timeout");
        log.push_back(wait_for_work() ? "woken" : "timeout");
        return 0;
    });
    ASSERT_TRUE(wait_until_idle());
    // From a thread that never holds the system lock, as interrupt-time code
    // calls it.
    std::thread([&] { wake(self.load()); }).join();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(log, (std::vector<std::string>{"woken", "woken"}));
    wake(self.load());
    EXPECT_EQ(wait_for_task(t), 0);
    EXPECT_EQ(log.size(), 3u);
    wake(self.load()); // an ended task: nothing happens
}

// The wake interrupt time makes: no lock, the task gets in line itself.
TEST(Tasks, InterruptWakeEndsAWaitAndAPendingOneIsNotLost) {
    std::atomic<Task*> self{nullptr};
    std::vector<std::string> log;
    const HTASK t = start_task("WAITER", HINSTANCE(), [&] {
        self = current_task();
        // A wait with a deadline far off ends at the wake, not at it.
        log.push_back(wait_for_work(now_us() + 60000000) ? "woken" : "timeout");
        wake_from_interrupt(current_task());
        log.push_back(wait_for_work() ? "woken" : "timeout");
        log.push_back(wait_for_work() ? "woken" : "timeout");
        return 0;
    });
    ASSERT_TRUE(wait_until_idle());
    std::thread([&] { wake_from_interrupt(self.load()); }).join();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(log, (std::vector<std::string>{"woken", "woken"}));
    // Rung from a batch, the task wakes once the batch is over.
    std::thread([&] {
        WakeBatch batch;
        wake_from_interrupt(self.load());
        wake_from_interrupt(self.load());
    }).join();
    EXPECT_EQ(wait_for_task(t), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"woken", "woken", "woken"}));
}

TEST(WakeBatch, RingsEachTargetOnceWhenTheOutermostBatchEnds) {
    struct Counter {
        int rings = 0;
        static void ring(void* self) { ++static_cast<Counter*>(self)->rings; }
    };
    Counter a, b, c;
    EXPECT_TRUE(ring_after_batch(Counter::ring, &a)); // no batch: at once
    EXPECT_EQ(a.rings, 1);
    {
        WakeBatch outer;
        {
            WakeBatch inner;
            EXPECT_TRUE(ring_after_batch(Counter::ring, &a));
            EXPECT_FALSE(ring_after_batch(Counter::ring, &a));
            EXPECT_TRUE(ring_after_batch(Counter::ring, &b));
            EXPECT_TRUE(ring_after_batch(Counter::ring, &c));
        }
        EXPECT_EQ(a.rings, 1); // the inner batch ends: nothing yet
        ring_now_for(&c);      // c ends inside the batch
        EXPECT_EQ(c.rings, 1);
        EXPECT_EQ(b.rings, 0);
    }
    EXPECT_EQ(a.rings, 2);
    EXPECT_EQ(b.rings, 1);
    EXPECT_EQ(c.rings, 1);

    // A full batch rings the ones that do not fit at once.
    std::vector<Counter> many(20);
    {
        WakeBatch batch;
        for (Counter& counter : many) {
            ring_after_batch(Counter::ring, &counter);
        }
        int rung = 0;
        for (const Counter& counter : many) {
            rung += counter.rings;
        }
        EXPECT_EQ(rung, 4);
    }
    for (const Counter& counter : many) {
        EXPECT_EQ(counter.rings, 1);
    }
}

TEST(Tasks, VirtualClockStepsDeadlinesInTimeOrder) {
    use_virtual_clock();
    const uint64_t start = now_us();
    struct Recorder : DeadlineSource {
        std::vector<uint64_t> due;
        std::vector<uint64_t> fired;
        std::optional<uint64_t> next_deadline_us() override {
            if (due.empty())
                return std::nullopt;
            return due.front();
        }
        void fire(uint64_t now) override {
            fired.push_back(now);
            due.erase(due.begin());
        }
    } source;
    source.due = {start + 1000, start + 3000};
    add_deadline_source(&source);

    std::vector<std::pair<std::string, uint64_t>> wakes;
    auto sleeper = [&](std::string name, uint64_t after) {
        return [&wakes, name, after, start] {
            const bool woken = wait_for_work(start + after);
            wakes.emplace_back(name + (woken ? " woken" : ""), now_us() - start);
            return 0;
        };
    };
    start_task("LATE", HINSTANCE(), sleeper("late", 5000));
    start_task("EARLY", HINSTANCE(), sleeper("early", 2000));
    ASSERT_TRUE(wait_until_idle());

    EXPECT_TRUE(advance(2500));
    EXPECT_EQ(now_us() - start, 2500u);
    EXPECT_EQ(source.fired, (std::vector<uint64_t>{start + 1000}));
    EXPECT_EQ(wakes, (std::vector<std::pair<std::string, uint64_t>>{{"early", 2000}}));

    EXPECT_TRUE(advance(2499));
    EXPECT_EQ(wakes.size(), 1u); // one microsecond short
    EXPECT_TRUE(advance(1));
    EXPECT_EQ(wakes,
              (std::vector<std::pair<std::string, uint64_t>>{{"early", 2000}, {"late", 5000}}));
    EXPECT_EQ(source.fired, (std::vector<uint64_t>{start + 1000, start + 3000}));
    remove_deadline_source(&source);
    EXPECT_EQ(now_ms(), DWORD((start + 5000) / 1000));
    wait_for_all_tasks();
}

TEST(Tasks, RealClockDeadlineEndsAWait) {
    EXPECT_FALSE(is_virtual());
    EXPECT_FALSE(advance(1000)); // only the virtual clock is stepped
    uint64_t deadline = 0, returned = 0;
    bool woken = true;
    run_task([&] {
        deadline = now_us() + 2000;
        woken = wait_for_work(deadline);
        returned = now_us();
        return 0;
    });
    EXPECT_FALSE(woken);
    EXPECT_GE(returned, deadline);
}

TEST(Tasks, SystemLockGuardKeepsTasksOut) {
    std::atomic<bool> stop{false};
    std::atomic<int> turns{0};
    const HTASK t = start_task("SPINNER", HINSTANCE(), [&] {
        while (!stop) {
            ++turns;
            Yield();
        }
        return 0;
    });
    while (turns < 3)
        std::this_thread::yield();
    {
        SystemLockGuard lock;
        SystemLockGuard nested; // a second guard on the same thread is a no-op
        const int seen = turns;
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        EXPECT_EQ(turns, seen);
    }
    // A task that never waits is never idle.
    EXPECT_FALSE(wait_until_idle(std::chrono::milliseconds(20)));
    stop = true;
    EXPECT_EQ(wait_for_task(t), 0);
    EXPECT_TRUE(wait_until_idle());
}

TEST(Tasks, IdentityDataExitHooksAndOwnedMemory) {
    std::vector<HTASK> ended;
    add_task_exit_hook([&](Task* t) { ended.push_back(task_handle(t)); });
    HTASK inside;
    HGLOBAL own, shared;
    const int code = run_task([&] {
        inside = GetCurrentTask();
        Task* self = current_task();
        EXPECT_EQ(find_task(inside), self);
        EXPECT_TRUE(IsTask(inside));
        EXPECT_EQ(task_name(self), "TEST");
        set_task_data(self, kSlotGdi, &inside);
        EXPECT_EQ(task_data(self, kSlotGdi), &inside);
        EXPECT_FALSE(SetMessageQueue(0));
        EXPECT_FALSE(SetMessageQueue(121));
        EXPECT_TRUE(SetMessageQueue(64));
        EXPECT_EQ(message_queue_size(self), 64);
        own = GlobalAlloc(GMEM_MOVEABLE, 16);
        shared = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
        return 42;
    });
    EXPECT_EQ(code, 42);
    EXPECT_EQ(ended, std::vector<HTASK>{inside});
    EXPECT_FALSE(IsTask(inside));
    EXPECT_EQ(find_task(inside), nullptr);
    EXPECT_FALSE(GetCurrentTask()); // not a task thread
    // A task's own blocks end with it; shareable ones stay.
    EXPECT_EQ(GlobalSize(own), 0u);
    EXPECT_EQ(GlobalSize(shared), 16u);
    GlobalFree(shared);
}

TEST(Tasks, YieldOutsideATaskReturnsAndLoneTaskKeepsRunning) {
    EXPECT_TRUE(Yield());
    EXPECT_EQ(run_task([] {
                  for (int i = 0; i < 10; ++i)
                      Yield(); // no one else is ready
                  return 5;
              }),
              5);
}

TEST(Session, DebugOutputGoesToTheCapture) {
    std::vector<std::string> lines;
    set_debug_capture([&](std::string_view text) { lines.emplace_back(text); });
    OutputDebugString("ZYM: port 3 opened");
    OutputDebugString(nullptr);
    set_debug_capture(nullptr);
    OutputDebugString("not captured");
    EXPECT_EQ(lines, (std::vector<std::string>{"ZYM: port 3 opened", ""}));
}

TEST(Session, FatalAppExitShowsTheTextAndEndsTheProcess) {
    EXPECT_EXIT(
        {
            set_fatal_exit_hook([](const char* text) { std::fprintf(stderr, "box: %s\n", text); });
            FatalAppExit(0, "Cannot run twice");
        },
        ::testing::ExitedWithCode(1), "box: Cannot run twice\nCannot run twice");
}

TEST(Session, Directories) {
    setenv("ZYM_WINDIR", "/somewhere/win", 1);
    EXPECT_EQ(windows_directory(), "/somewhere/win");
    unsetenv("ZYM_WINDIR");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(windows_directory(), "/cfg/yuledays");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(windows_directory(), "/home/someone/.config/yuledays");
    char buffer[64];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 30u);
    EXPECT_STREQ(buffer, "/home/someone/.config/yuledays");
    EXPECT_EQ(GetWindowsDirectory(buffer, 10), 31u); // too small: the size needed

    std::string base = (std::filesystem::temp_directory_path() / "kernel-rt-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(base.data()));
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    const auto runtime = runtime_directory();
    ASSERT_TRUE(runtime);
    EXPECT_EQ(*runtime, std::filesystem::path(base) / "yuledays");
    EXPECT_EQ(std::filesystem::status(*runtime).permissions(), std::filesystem::perms::owner_all);
    // A link planted where the directory should be is refused.
    std::filesystem::remove(*runtime);
    std::filesystem::create_directory_symlink("/tmp", *runtime);
    EXPECT_FALSE(runtime_directory());
    std::filesystem::remove_all(base);
}

} // namespace
