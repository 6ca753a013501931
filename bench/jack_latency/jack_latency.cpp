// How late MIDI arrives through a JACK port, beside the event log, on a
// private JACK server (the dummy driver, 48000 Hz, 256-frame periods).
//
// Latency: a multimedia timer of 10 ms sends a note-on or note-off at every
// step to two devices at once, a JACK port and the event log. The JACK port
// leads to a small client of this program that stamps each event with the
// server's clock at its frame (the time it sounds); the event log stamps
// each line with the time it was sent. Lateness is counted against the
// timer's grid (the first step's time plus k periods); the timer's own
// lateness against that grid is the baseline. Through JACK an event waits
// for the next cycle by design (one period, 5.3 ms), and the spacing
// between events should be kept to the frame.
//
// CPU: the same timer at 1 ms sends to jack_midi_dump through a JACK port,
// then to the event log alone, then nothing with the JACK client open; the
// process's CPU time per second of each, and per JACK cycle the difference
// the port makes.
//
//   bench_jack_latency [seconds per case]     (default 10)
#include "jack_world.h"

#include "kernel/session.h"

#include <win16/mmsystem.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sched.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kPeriodFrames = 256;

// The listening client: the server's time of every event it gets.
struct Probe {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::vector<jack_time_t> arrivals = std::vector<jack_time_t>(1 << 16);
    std::atomic<size_t> count{0};

    static int process(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Probe*>(arg);
        void* buffer = jack_port_get_buffer(self->port, frames);
        const jack_nframes_t start = jack_last_frame_time(self->client);
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0) {
                const size_t n = self->count.load();
                if (n < self->arrivals.size()) {
                    self->arrivals[n] = jack_frames_to_time(self->client, start + event.time);
                    self->count.store(n + 1);
                }
            }
        }
        return 0;
    }
};

struct Sender {
    HMIDIOUT ports[2] = {};
    int port_count = 0;
    std::vector<jack_time_t> sent = std::vector<jack_time_t>(1 << 20);
    std::atomic<size_t> count{0};
    size_t limit = 0;
};

void CALLBACK step(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* s = reinterpret_cast<Sender*>(user);
    const size_t k = s->count.load();
    if (k >= s->limit) {
        return;
    }
    s->sent[k] = jack_get_time();
    const DWORD message = k % 2 == 0 ? 0x503C90 : 0x003C80;
    for (int p = 0; p < s->port_count; ++p) {
        midiOutShortMsg(s->ports[p], message);
    }
    s->count.store(k + 1);
}

std::set<pid_t> threads() {
    std::set<pid_t> tids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        tids.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return tids;
}

// CPU time of one thread of this process, by its id (the kernel's clock of
// a thread, as pthread_getcpuclockid gives for a thread of one's own).
double thread_cpu_seconds(pid_t tid) {
    const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) {
        return 0;
    }
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void summary(const char* what, std::vector<double> values_ms) {
    if (values_ms.empty()) {
        std::printf("  %-34s no events\n", what);
        return;
    }
    std::sort(values_ms.begin(), values_ms.end());
    auto at = [&](double q) { return values_ms[static_cast<size_t>(q * (values_ms.size() - 1))]; };
    std::printf("  %-34s min %7.3f  median %7.3f  p99 %7.3f  max %7.3f ms  (%zu events)\n", what,
                values_ms.front(), at(0.5), at(0.99), values_ms.back(), values_ms.size());
}

UINT output_named(const char* name) {
    for (UINT id = 0; id < midiOutGetNumDevs(); ++id) {
        MIDIOUTCAPS caps{};
        midiOutGetDevCaps(id, &caps, sizeof caps);
        if (std::string(caps.szPname) == name) {
            return id;
        }
    }
    return UINT(-1);
}

// Runs the timer at period_ms until `steps` steps were sent.
void run_timer(Sender& sender, UINT period_ms, size_t steps) {
    sender.count = 0;
    sender.limit = steps;
    const UINT timer =
        timeSetEvent(period_ms, 1, step, reinterpret_cast<DWORD_PTR>(&sender), TIME_PERIODIC);
    while (sender.count.load() < steps) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    timeKillEvent(timer);
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const auto dir =
        std::filesystem::temp_directory_path() / ("zym-bench-jack-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string server = "zymbench-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("ZYM_WINDIR", dir.c_str(), 1);
    setenv("ZYM_MIDI_LOG", (dir / "events.txt").c_str(), 1);
    setenv("ZYM_SCREEN", "headless", 1);
    jack_set_error_function(+[](const char*) {});

    jack_world::Child jackd({"jackd", "-n", server, "-d", "dummy", "-r", std::to_string(kRate),
                             "-p", std::to_string(kPeriodFrames)},
                            (dir / "jackd.log").string());
    if (!jack_world::wait_for(jack_world::server_answers)) {
        std::fprintf(stderr, "bench_jack_latency: no JACK server (is jackd2 installed?)\n");
        return 1;
    }
    jack_world::Child dump({"jack_midi_dump"}, (dir / "dump.log").string());
    Probe probe;
    probe.client = jack_client_open("zymprobe", JackNoStartServer, nullptr);
    probe.port = jack_port_register(probe.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(probe.client, &Probe::process, &probe);
    jack_activate(probe.client);
    jack_world::wait_for([] { return jack_world::port_exists("midi-monitor:input"); });

    // Our JACK client's real-time thread is the one the device list makes:
    // the process callback runs there and nothing else does.
    const std::set<pid_t> before = threads();
    win16::kernel::boot_session();
    const UINT to_probe = output_named("zymprobe:in");
    std::vector<pid_t> process_threads;
    for (pid_t tid : threads()) {
        if (!before.count(tid) && sched_getscheduler(tid) == SCHED_FIFO) {
            process_threads.push_back(tid);
        }
    }
    auto callback_cpu = [&] {
        double sum = 0;
        for (pid_t tid : process_threads) {
            sum += thread_cpu_seconds(tid);
        }
        return sum;
    };
    const UINT to_dump = output_named("midi-monitor:input");
    const UINT to_log = output_named("MIDI Event Log");
    if (to_probe == UINT(-1) || to_dump == UINT(-1) || to_log == UINT(-1)) {
        std::fprintf(stderr, "bench_jack_latency: devices missing\n");
        return 1;
    }
    const double period_ms = 1000.0 * kPeriodFrames / kRate;
    std::printf("JACK: dummy driver, %u Hz, %u frames a period (%.3f ms)\n", kRate, kPeriodFrames,
                period_ms);

    // Latency, 10 ms steps, to the probe and to the event log.
    Sender sender;
    midiOutOpen(&sender.ports[0], to_probe, 0, 0, CALLBACK_NULL);
    midiOutOpen(&sender.ports[1], to_log, 0, 0, CALLBACK_NULL);
    sender.port_count = 2;
    const size_t steps = static_cast<size_t>(seconds * 100);
    run_timer(sender, 10, steps);
    jack_world::wait_for([&] { return probe.count.load() >= steps; }, 2000);
    midiOutClose(sender.ports[1]);

    std::vector<double> timer_late, jack_late, jack_spacing, log_late;
    const double grid0 = static_cast<double>(sender.sent[0]);
    for (size_t k = 0; k < steps; ++k) {
        timer_late.push_back((sender.sent[k] - grid0) / 1000.0 - 10.0 * k);
    }
    const size_t arrived = std::min(probe.count.load(), steps);
    for (size_t k = 0; k < arrived; ++k) {
        jack_late.push_back((probe.arrivals[k] - grid0) / 1000.0 - 10.0 * k);
        if (k > 0) {
            // Distance from the previous event, against the distance the
            // timer really left between the two sends.
            jack_spacing.push_back(
                (static_cast<double>(probe.arrivals[k]) - probe.arrivals[k - 1]) / 1000.0 -
                (static_cast<double>(sender.sent[k]) - sender.sent[k - 1]) / 1000.0);
        }
    }
    {
        std::ifstream in(dir / "events.txt");
        std::string line;
        std::vector<double> times;
        while (std::getline(in, line)) {
            if (line.find(" 90 3C") != std::string::npos ||
                line.find(" 80 3C") != std::string::npos) {
                times.push_back(std::atof(line.c_str()) / 1000.0);
            }
        }
        for (size_t k = 0; k < times.size(); ++k) {
            log_late.push_back(times[k] - times[0] - 10.0 * k);
        }
    }
    std::printf("lateness against the 10 ms grid (%zu steps):\n", steps);
    summary("timer callback (baseline)", timer_late);
    summary("event log (time sent)", log_late);
    summary("JACK port (time it sounds)", jack_late);
    std::vector<double> beyond;
    for (double v : jack_late) {
        beyond.push_back(v - period_ms);
    }
    summary("JACK port less one period", beyond);
    summary("JACK spacing error", jack_spacing);
    std::printf("  events lost through JACK: %zu\n", steps - arrived);

    // CPU: 1 ms steps.
    const size_t cpu_steps = static_cast<size_t>(seconds * 1000);
    const double cycles_per_second = static_cast<double>(kRate) / kPeriodFrames;
    auto cpu_case = [&](const char* what, UINT device) {
        Sender s;
        if (device != UINT(-1)) {
            midiOutOpen(&s.ports[0], device, 0, 0, CALLBACK_NULL);
            s.port_count = 1;
        }
        const double cpu0 = cpu_seconds();
        const double callback0 = callback_cpu();
        const auto t0 = std::chrono::steady_clock::now();
        run_timer(s, 1, cpu_steps);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpu_seconds() - cpu0;
        const double callback = callback_cpu() - callback0;
        if (s.port_count) {
            midiOutClose(s.ports[0]);
        }
        std::printf("  %-34s process %6.2f ms CPU a second; JACK process thread %6.3f ms a second, "
                    "%5.2f us a cycle\n",
                    what, 1000 * cpu / wall, 1000 * callback / wall,
                    1e6 * callback / (wall * cycles_per_second));
    };
    std::printf("CPU, 1 ms steps (%zu real-time JACK thread%s of ours found):\n",
                process_threads.size(), process_threads.size() == 1 ? "" : "s");
    cpu_case("timer only, JACK client open", UINT(-1));
    cpu_case("to the event log", to_log);
    cpu_case("to jack_midi_dump through JACK", to_dump);

    midiOutClose(sender.ports[0]);
    jack_client_close(probe.client);
    dump.stop();
    jackd.stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
