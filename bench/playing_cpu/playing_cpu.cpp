// What playing costs: the calendar playing day 3's carol on the
// synthesizer and on the event log, beside fluidsynth playing the same
// carol's Standard MIDI File with the same SoundFont and a bare thread
// sleeping to 10 ms deadlines, all measured over the same stretch of
// playing in the same run.
//
// Prints, per wall second: the process's CPU and its wake-ups (the times a
// thread was put on a processor, all threads), from the kernel's scheduler
// statistics; and for the two that sound, their audio thread's CPU per
// second of sound rendered. Both sound through SDL's disk audio driver, in
// 32-bit float stereo at 44.1 kHz, whose file tells how much sound was
// rendered: the driver paces its blocks by sleeping a whole number of
// milliseconds, so a player with smaller blocks renders more than a second
// of sound a second, and only CPU per rendered second compares.
//
// The four run in turn, a fresh process each, for a number of rounds
// (default 5), so that a busy spell of a shared machine falls on all of
// them alike; each figure is the median of the rounds with its spread (the
// interquartile range), and each ratio the median of the rounds' own.
//
//   bench_playing_cpu [rounds]
//
// The calendar is started windowed under the DISPLAY given, else an Xvfb
// started here; the welcome box is answered and day 3 clicked with xdotool.
#include "../support/children.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr double SETTLE_SECONDS = 2;
constexpr double MEASURE_SECONDS = 10;
constexpr const char* SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return bench::spawn(args, env, false).pid;
}

int run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    const pid_t pid = spawn(args, env);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Sample {
    double cpu_ns = 0;
    double audio_ns = 0;
    double slices = 0;
    double sound_bytes = 0;
};

// What SDL's disk driver writes: 32-bit float stereo.
constexpr double BYTES_PER_SECOND_OF_SOUND = 44100.0 * 2 * sizeof(float);

// The process's CPU time (its threads that ended too), and the scheduler's
// figures of every thread it has: the number of times each was put on a
// processor, and the audio thread's time on one.
Sample sample(pid_t pid, const fs::path& sound) {
    Sample s;
    clockid_t clock{};
    timespec cpu{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &cpu) == 0) {
        s.cpu_ns = static_cast<double>(cpu.tv_sec) * 1e9 + static_cast<double>(cpu.tv_nsec);
    }
    std::error_code size_error;
    if (!sound.empty()) {
        s.sound_bytes = static_cast<double>(fs::file_size(sound, size_error));
    }
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream stat(task.path() / "schedstat");
        double ns = 0;
        double wait = 0;
        double slices = 0;
        if (!(stat >> ns >> wait >> slices)) {
            continue;
        }
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        s.slices += slices;
        if (comm.rfind("SDLAudio", 0) == 0) {
            s.audio_ns += ns;
        }
    }
    return s;
}

struct Result {
    double cpu_ms = 0;   // per wall second
    double wakeups = 0;  // per wall second
    double audio_ms = 0; // per second of sound rendered
    double sound = 0;    // seconds of sound rendered per wall second
};

Result measure(pid_t pid, const fs::path& sound = {}) {
    std::this_thread::sleep_for(std::chrono::duration<double>(SETTLE_SECONDS));
    const Sample a = sample(pid, sound);
    std::this_thread::sleep_for(std::chrono::duration<double>(MEASURE_SECONDS));
    const Sample b = sample(pid, sound);
    Result r;
    r.cpu_ms = (b.cpu_ns - a.cpu_ns) / 1e6 / MEASURE_SECONDS;
    r.wakeups = (b.slices - a.slices) / MEASURE_SECONDS;
    const double rendered = (b.sound_bytes - a.sound_bytes) / BYTES_PER_SECOND_OF_SOUND;
    if (rendered > 0) {
        r.audio_ms = (b.audio_ns - a.audio_ns) / 1e6 / rendered;
        r.sound = rendered / MEASURE_SECONDS;
    }
    return r;
}

// SDL's disk driver writing to sound.
std::vector<std::string> disk_audio(const fs::path& sound) {
    return {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()};
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The calendar's window, once it is there.
std::optional<std::string> find_window(const std::string& display) {
    const fs::path out = fs::temp_directory_path() / ("playing_cpu_" + std::to_string(getpid()));
    for (int i = 0; i < 200; ++i) {
        const std::string command = "DISPLAY=" + display +
                                    " xdotool search --onlyvisible --name '^Yuledays$' >" +
                                    out.string() + " 2>/dev/null";
        if (std::system(command.c_str()) == 0) {
            std::string id;
            std::getline(std::ifstream(out), id);
            fs::remove(out);
            if (!id.empty()) {
                return id;
            }
        }
        usleep(50000);
    }
    return std::nullopt;
}

// Starts the calendar windowed and opens day 3: Enter answers the welcome
// box, a click on the third day of the first row opens the day.
std::optional<pid_t> calendar_playing_day_3(const fs::path& bin, const fs::path& work,
                                            const std::string& display, bool eventLog,
                                            const fs::path& sound) {
    const fs::path windir = work / (eventLog ? "windir-log" : "windir-synth");
    const fs::path runtime = work / "runtime";
    fs::remove_all(windir);
    fs::create_directories(windir);
    fs::create_directories(runtime);
    fs::permissions(windir, fs::perms::owner_all);
    fs::permissions(runtime, fs::perms::owner_all);
    std::ofstream win(windir / "WIN.INI");
    win << "[Desktop]\nFullScreen=0\nWidth=800\nHeight=600\n[MIDI]\nSoundFont=" << SOUNDFONT
        << "\n";
    if (eventLog) {
        win << "EventLog=" << (work / "midi.log").string() << "\n";
        std::ofstream(windir / "ZYMMIDI.INI") << "[Global]\nConfigOut=1159\n";
    }
    win.close();
    std::vector<std::string> env = disk_audio(sound);
    env.push_back("DISPLAY=" + display);
    env.push_back("ZYM_WINDIR=" + windir.string());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    const pid_t pid = spawn({(bin / "yulecal").string()}, env);
    const auto window = find_window(display);
    if (!window) {
        stop(pid);
        return std::nullopt;
    }
    usleep(500000);
    const std::string x = "DISPLAY=" + display;
    run({"xdotool", "key", "--window", *window, "Return"}, {x});
    usleep(300000);
    run({"xdotool", "mousemove", "--window", *window, "400", "60", "click", "1"}, {x});
    return pid;
}

// A thread sleeping to absolute deadlines 10 ms apart, as the clock's timer
// does, and nothing else.
[[noreturn]] void bare_timer() {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += 10000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The interquartile range; 0 with fewer than four values.
double spread(std::vector<double> v) {
    if (v.size() < 4) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() * 3 / 4] - v[v.size() / 4];
}

template <typename F> std::vector<double> each(const std::vector<Result>& results, F figure) {
    std::vector<double> v;
    for (const Result& r : results) {
        v.push_back(figure(r));
    }
    return v;
}

void print(const char* name, const std::vector<Result>& results) {
    const auto cpu = each(results, [](const Result& r) { return r.cpu_ms; });
    const auto wakeups = each(results, [](const Result& r) { return r.wakeups; });
    std::printf("  %-38s CPU %6.2f ms/s (IQR %4.2f)   wake-ups %6.1f /s (IQR %4.1f)", name,
                median(cpu), spread(cpu), median(wakeups), spread(wakeups));
    const auto audio = each(results, [](const Result& r) { return r.audio_ms; });
    const auto sound = each(results, [](const Result& r) { return r.sound; });
    if (median(sound) > 0) {
        std::printf("   audio thread %5.2f ms per second of sound (IQR %4.2f; %.2f s of sound a "
                    "second)",
                    median(audio), spread(audio), median(sound));
    }
    std::printf("\n");
}

// Per round, a / b of one figure; the rounds where either is missing left out.
template <typename F>
std::vector<double> ratios(const std::vector<Result>& a, const std::vector<Result>& b, F figure) {
    std::vector<double> v;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (figure(a[i]) > 0 && figure(b[i]) > 0) {
            v.push_back(figure(a[i]) / figure(b[i]));
        }
    }
    return v;
}

void print_ratio(const char* what, const std::vector<double>& v) {
    if (v.empty()) {
        return;
    }
    std::printf("%s: x%.2f (rounds from x%.2f to x%.2f, IQR %.2f)\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
                spread(v));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--bare-timer") == 0) {
        bare_timer();
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path work = fs::temp_directory_path() / ("bench_playing_" + std::to_string(getpid()));
    fs::create_directories(work);
    std::string display;
    std::optional<pid_t> xvfb;
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        display = d;
    } else if (!(xvfb = bench::start_xvfb("1280x1024x24", display))) {
        std::fprintf(stderr, "no DISPLAY and no Xvfb to start\n");
        return 1;
    }
    int status = 0;

    std::vector<Result> fluidResults, bareResults, synthResults, logResults;
    for (int round = 0; round < rounds; ++round) {
        const fs::path fluidSound = work / "fluidsynth.raw";
        fs::remove(fluidSound);
        const pid_t fluid = spawn({"fluidsynth", "-a", "sdl2", "-o", "audio.sample-format=float",
                                   "-n", "-i", SOUNDFONT, ZYM_DAY3_CAROL},
                                  disk_audio(fluidSound));
        fluidResults.push_back(measure(fluid, fluidSound));
        stop(fluid);

        const pid_t bare = spawn({argv[0], "--bare-timer"}, {});
        bareResults.push_back(measure(bare));
        stop(bare);

        const fs::path synthSound = work / "synthesizer.raw";
        fs::remove(synthSound);
        if (auto pid = calendar_playing_day_3(bin, work, display, false, synthSound)) {
            synthResults.push_back(measure(*pid, synthSound));
            stop(*pid);
        } else {
            std::fprintf(stderr, "the calendar did not come up (synthesizer)\n");
            synthResults.emplace_back();
            status = 1;
        }
        if (auto pid = calendar_playing_day_3(bin, work, display, true, work / "unused.raw")) {
            logResults.push_back(measure(*pid));
            stop(*pid);
        } else {
            std::fprintf(stderr, "the calendar did not come up (event log)\n");
            logResults.emplace_back();
            status = 1;
        }
    }
    fs::remove_all(work);
    if (xvfb) {
        kill(*xvfb, SIGTERM);
        waitpid(*xvfb, nullptr, 0);
    }
    std::printf("playing day 3's carol, %.0f s after %.0f s of settling, per wall second; "
                "medians of %d interleaved rounds\n",
                MEASURE_SECONDS, SETTLE_SECONDS, rounds);
    print("fluidsynth, same file and SoundFont", fluidResults);
    print("calendar on the synthesizer", synthResults);
    print("bare 10 ms clock_nanosleep loop", bareResults);
    print("calendar on the event log", logResults);
    print_ratio("synthesizer's audio thread / fluidsynth's, per second of sound",
                ratios(synthResults, fluidResults, [](const Result& r) { return r.audio_ms; }));
    print_ratio("event log / bare timer, CPU",
                ratios(logResults, bareResults, [](const Result& r) { return r.cpu_ms; }));
    print_ratio("event log / bare timer, wake-ups",
                ratios(logResults, bareResults, [](const Result& r) { return r.wakeups; }));
    return status;
}
