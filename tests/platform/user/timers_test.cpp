// SetTimer timers on the virtual clock.
#include <gtest/gtest.h>

#include "test_windows.h"
#include "testing/harness.h"

namespace win16::testing {
namespace {

class TimersTest : public ::testing::Test {
protected:
    Session session;
    void SetUp() override { handlers().clear(); }
};

struct Tick {
    WPARAM id;
    DWORD at;
    friend bool operator==(const Tick&, const Tick&) = default;
};

std::ostream& operator<<(std::ostream& o, const Tick& t) {
    return o << "{" << t.id << " @" << t.at << "}";
}

TEST_F(TimersTest, TimersFireInTimeOrder) {
    std::vector<Tick> ticks;
    DWORD t0 = 0;
    handlers()[WM_TIMER] = [&](HWND, WPARAM id, LPARAM) -> LRESULT {
        ticks.push_back({id, GetTickCount() - t0});
        return 0;
    };
    HTASK t = session.start_client("timers", [] { register_test_classes(); });
    session.call_in(t, [&] {
        HWND w = make_top("t", 0, 0, 10, 10, WS_POPUP);
        t0 = GetTickCount();
        EXPECT_EQ(SetTimer(w, 1, 30, nullptr), 1);
        EXPECT_EQ(SetTimer(w, 2, 50, nullptr), 2);
    });
    session.advance(100);
    EXPECT_EQ(ticks, (std::vector<Tick>{{1, 30}, {2, 50}, {1, 60}, {1, 90}, {2, 100}}));
}

// While its task is busy (here: waiting for another task's answer), a timer
// that comes due five times gives a single WM_TIMER.
TEST_F(TimersTest, DueTimesCoalesceWhileTheTaskIsBusy) {
    int timers = 0;
    HWND busy_window{};
    handlers()[WM_TIMER] = [&](HWND h, WPARAM id, LPARAM) -> LRESULT {
        if (h != busy_window && id == 1)
            ++timers;
        return 0;
    };
    handlers()[WM_USER + 1] = [&](HWND h, WPARAM, LPARAM) -> LRESULT {
        // The other task keeps the sender waiting for 55 ms.
        DWORD until = GetTickCount() + 55;
        SetTimer(h, 9, 55, nullptr);
        while (GetTickCount() < until)
            WaitMessage();
        KillTimer(h, 9);
        return 0;
    };
    session.start_client("busy", [&] {
        register_test_classes();
        busy_window = make_top("b", 0, 0, 10, 10, WS_POPUP);
    });
    handlers()[WM_USER + 3] = [&](HWND, WPARAM, LPARAM) -> LRESULT {
        return SendMessage(busy_window, WM_USER + 1, 0, 0);
    };
    HWND w{};
    HTASK a = session.start_client("a");
    session.call_in(a, [&] {
        w = make_top("a", 0, 0, 10, 10, WS_POPUP);
        SetTimer(w, 1, 10, nullptr);
    });
    PostMessage(w, WM_USER + 3, 0, 0);
    ASSERT_TRUE(session.run_until_idle()); // the send waits for the other task now
    session.advance(59);
    EXPECT_EQ(timers, 1);
    session.advance(10);
    EXPECT_EQ(timers, 2);
}

std::vector<Tick>* g_callbacks = nullptr;

void CALLBACK on_timer(HWND hwnd, UINT message, UINT id, DWORD time) {
    EXPECT_FALSE(hwnd);
    EXPECT_EQ(message, WM_TIMER);
    g_callbacks->push_back({id, time});
}

TEST_F(TimersTest, CallbackTimersAndTheSessionLimit) {
    std::vector<Tick> calls;
    g_callbacks = &calls;
    HTASK t = session.start_client("cb");
    UINT id = 0;
    DWORD t0 = 0;
    session.call_in(t, [&] {
        t0 = GetTickCount();
        id = SetTimer(HWND(), 0, 25, on_timer);
        EXPECT_NE(id, 0);
    });
    session.advance(50);
    EXPECT_EQ(calls, (std::vector<Tick>{{id, t0 + 25}, {id, t0 + 50}}));

    session.call_in(t, [&] {
        // The session has a fixed number of timers: the rest are refused
        // until one is killed.
        std::vector<UINT> ids;
        for (;;) {
            UINT got = SetTimer(HWND(), 0, 1000, on_timer);
            if (!got)
                break;
            ids.push_back(got);
            ASSERT_LT(ids.size(), 100u);
        }
        EXPECT_EQ(ids.size() + 1, 32u);
        EXPECT_TRUE(KillTimer(HWND(), ids.back()));
        EXPECT_NE(SetTimer(HWND(), 0, 1000, on_timer), 0);
        EXPECT_FALSE(KillTimer(HWND(), 0x7777));
    });
}

} // namespace
} // namespace win16::testing
