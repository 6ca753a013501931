// How late the sync clock delivers queued events on the real clock.
//
// A dense sequence (an event every 4 ticks at 480 ticks per quarter note and
// 120 quarter notes a minute, chords of four simultaneous notes every beat)
// plays through one output port linked to a sync clock with the 10 ms
// period the framework uses, refilled on WM_PORT_REFILL as the framework
// does. Each event's arrival at the device (a virtual output that stamps
// what it gets with the session clock) is compared with its ideal time,
// counted from STARTSYNC. Printed: the lateness percentiles, and the CPU
// time the clock's timer thread used per second of playback. A bare timer
// of the same period is measured first as the baseline.
//
//   bench_port_latency [seconds]     (default 60)
#include "ports/zymport.h"

#include "kernel/clock.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "mmsystem/virtual/virtual_midi.h"

#include <win16/kernel.h>
#include <win16/user.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace vm = win16::mmsystem::virtual_midi;

namespace {

constexpr WORD kPeriodMs = 10;
constexpr WORD kResolution = 480;
constexpr DWORD kTempo = 500000;
constexpr DWORD kFlags = 0x00013320;

struct Sequence {
    std::vector<MidiEvent> events;
    std::vector<uint64_t> ticks; // absolute tick of each event
};

// Ticks worth `seconds` of music, an event every 4 ticks; every beat starts
// with a chord of four notes given at the same tick.
Sequence make_sequence(double seconds) {
    Sequence seq;
    const uint64_t end = static_cast<uint64_t>(seconds * 1e6 * kResolution / kTempo);
    uint64_t last = 0;
    BYTE note = 48;
    auto add = [&](uint64_t tick, BYTE status, BYTE d1, BYTE d2) {
        seq.events.push_back(MidiEvent{static_cast<DWORD>(tick - last), status, d1, d2, 0});
        seq.ticks.push_back(tick);
        last = tick;
    };
    for (uint64_t tick = 0; tick < end; tick += 4) {
        if (tick % kResolution == 0) {
            for (BYTE ch = 0; ch < 4; ++ch) {
                add(tick, static_cast<BYTE>(0x90 | ch), static_cast<BYTE>(60 + ch * 4), 80);
            }
            continue;
        }
        if (tick % kResolution == 240) {
            for (BYTE ch = 0; ch < 4; ++ch) {
                add(tick, static_cast<BYTE>(0x80 | ch), static_cast<BYTE>(60 + ch * 4), 0);
            }
            continue;
        }
        const bool on = (tick / 4) % 2 == 1;
        add(tick, on ? 0x95 : 0x85, note, on ? 90 : 0);
        if (!on) {
            note = static_cast<BYTE>(note == 72 ? 48 : note + 1);
        }
    }
    return seq;
}

std::set<int> thread_ids() {
    std::set<int> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') {
                ids.insert(std::atoi(entry->d_name));
            }
        }
        closedir(dir);
    }
    return ids;
}

// CPU time of one thread of this process, in nanoseconds.
uint64_t thread_cpu_ns(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    uint64_t ns = 0;
    in >> ns;
    return ns;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

void print_lateness(const char* what, const std::vector<double>& ms) {
    std::printf("%-34s n=%zu  p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", what, ms.size(),
                percentile(ms, 0.50), percentile(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

// ---- baseline: a bare periodic timer ---------------------------------------------

struct Baseline {
    std::atomic<int> count{0};
    int wanted = 0;
    std::vector<uint64_t> times;
};

void baseline_callback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* b = reinterpret_cast<Baseline*>(user);
    const int i = b->count.load(std::memory_order_relaxed);
    if (i < b->wanted) {
        b->times[i] = win16::kernel::now_us();
        b->count.store(i + 1, std::memory_order_release);
    }
}

std::vector<int> new_threads(const std::set<int>& before) {
    std::vector<int> ids;
    for (int tid : thread_ids()) {
        if (!before.count(tid)) {
            ids.push_back(tid);
        }
    }
    return ids;
}

uint64_t threads_cpu_ns(const std::vector<int>& ids) {
    uint64_t ns = 0;
    for (int tid : ids) {
        ns += thread_cpu_ns(tid);
    }
    return ns;
}

std::vector<double> measure_baseline(double seconds, double& cpu_ms_per_s) {
    Baseline b;
    b.wanted = static_cast<int>(seconds * 1000 / kPeriodMs);
    b.times.resize(b.wanted);
    const std::set<int> before = thread_ids();
    const uint64_t start = win16::kernel::now_us();
    const UINT id = timeSetEvent(kPeriodMs, kPeriodMs, baseline_callback,
                                 reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
    const std::vector<int> timer = new_threads(before);
    while (b.count.load(std::memory_order_acquire) < b.wanted) {
        win16::kernel::wait_for_work(win16::kernel::now_us() + 50000);
    }
    cpu_ms_per_s = threads_cpu_ns(timer) / 1e6 / ((win16::kernel::now_us() - start) / 1e6);
    timeKillEvent(id);
    // Against the grid of the first callback: the thread's start-up is not
    // the timer's jitter.
    std::vector<double> late;
    for (int i = 0; i < b.wanted; ++i) {
        const uint64_t ideal = b.times[0] + uint64_t(i) * kPeriodMs * 1000;
        late.push_back(b.times[i] > ideal ? (b.times[i] - ideal) / 1000.0 : 0.0);
    }
    return late;
}

// ---- the port and clock under test -------------------------------------------------

struct Player {
    Sequence seq;
    size_t next = 0;
    MidiOutRecord* port = nullptr;
    SyncRecord* sync = nullptr;
    bool done = false;
};

Player* g_player = nullptr;
std::shared_ptr<vm::VirtualOutput> g_device;

void feed(Player& p) {
    while (p.next < p.seq.events.size() && MIDIOUT(p.port, &p.seq.events[p.next]) == 0) {
        ++p.next;
    }
}

LRESULT client_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PORT_REFILL && g_player) {
        feed(*g_player);
        return 0;
    }
    if (message == WM_SYNC_DONE && g_player && g_player->next >= g_player->seq.events.size()) {
        g_player->done = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int bench_task(double seconds) {
    std::printf("baseline (bare 10 ms timer) ...\n");
    double baselineCpu = 0;
    print_lateness("timer callback vs its grid",
                   measure_baseline(std::min(10.0, seconds / 6 + 1), baselineCpu));
    std::printf("%-34s %.3f ms per second\n", "bare timer thread CPU time", baselineCpu);

    if (static_cast<uint16_t>(LoadLibrary("ZYMPORT")) < 32) {
        std::fprintf(stderr, "ZYMPORT did not load\n");
        return 1;
    }
    WNDCLASS wc{};
    wc.lpfnWndProc = client_proc;
    wc.lpszClassName = "PortLatencyClient";
    RegisterClass(&wc);
    HWND hwnd =
        CreateWindow("PortLatencyClient", "", 0, 0, 0, 1, 1, HWND{}, HMENU{}, HINSTANCE{}, nullptr);

    Player player;
    player.seq = make_sequence(seconds);
    g_player = &player;

    const std::set<int> before = thread_ids();
    if (OPENSYNC(&player.sync, hwnd, SYNCMODE_INTERNAL, kPeriodMs) != 0) {
        std::fprintf(stderr, "could not open the sync clock\n");
        return 1;
    }
    // The timer thread is the one OPENSYNC started.
    const std::vector<int> clockThreads = new_threads(before);
    auto clock_cpu = [&] { return threads_cpu_ns(clockThreads); };
    if (OPENMIDIOUT(&player.port, hwnd, 0, player.sync, kFlags) != 0) {
        std::fprintf(stderr, "could not open the output port\n");
        return 1;
    }

    player.sync->syncState |= SYNC_ARMED;
    FLUSHMIDIOUT(player.port);
    feed(player);
    SETRESOLUTION(player.sync, kResolution);
    SETTEMPO(player.sync, kTempo);
    std::printf("playing %zu events over %.1f s ...\n", player.seq.events.size(), seconds);
    const uint64_t cpuStart = clock_cpu();
    const uint64_t start = win16::kernel::now_us();
    STARTSYNC(player.sync);

    MSG msg;
    while (GetMessage(&msg, HWND{}, 0, 0)) {
        DispatchMessage(&msg);
    }
    const uint64_t end = win16::kernel::now_us();
    const uint64_t cpuEnd = clock_cpu();
    PAUSESYNC(player.sync, 0);
    CLOSEMIDIOUT(&player.port);
    CLOSESYNC(&player.sync);
    g_player = nullptr;

    std::vector<vm::Record> shorts;
    for (const vm::Record& r : g_device->records()) {
        if (r.kind == vm::Record::Kind::Short) {
            shorts.push_back(r);
        }
    }
    if (shorts.size() < player.seq.events.size()) {
        std::fprintf(stderr, "the device got %zu of %zu events\n", shorts.size(),
                     player.seq.events.size());
        return 1;
    }
    std::vector<double> late;
    late.reserve(player.seq.events.size());
    for (size_t i = 0; i < player.seq.events.size(); ++i) {
        const uint64_t ideal = start + player.seq.ticks[i] * kTempo / kResolution;
        const uint64_t arrived = shorts[i].time_us;
        late.push_back(arrived > ideal ? (arrived - ideal) / 1000.0
                                       : -((ideal - arrived) / 1000.0));
    }
    print_lateness("event arrival vs ideal time", late);
    const double playback_s = (end - start) / 1e6;
    const double clockCpu = (cpuEnd - cpuStart) / 1e6 / playback_s;
    std::printf("%-34s %.3f ms per second of playback (%zu thread%s, %.1f s)\n",
                "clock thread CPU time", clockCpu, clockThreads.size(),
                clockThreads.size() == 1 ? "" : "s", playback_s);
    if (baselineCpu > 0) {
        std::printf("%-34s %.2f x the bare timer\n", "clock thread CPU ratio",
                    clockCpu / baselineCpu);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    // Its windows are hidden: no screen is needed, and WIN.INI is not read.
    setenv("ZYM_SCREEN", "headless", 0);
    win16::kernel::boot_session();
    vm::skip_system_devices();
    g_device = vm::add_output("Latency Out");
    int result = 1;
    const HTASK task = win16::kernel::start_task("portlatency", HINSTANCE{}, [&] {
        result = bench_task(seconds);
        return result;
    });
    win16::kernel::wait_for_task(task);
    return result;
}
