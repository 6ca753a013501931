// From exec to the first note of the start-up carol: the calendar on the
// synthesizer (windowed and full screen) and on the event log, beside the
// fluidsynth program playing the same carol's Standard MIDI File with the
// same SoundFont, all in fresh processes, interleaved, in the same run.
// Prints the median of each and its multiple of fluidsynth's, and the
// resident memory of the calendar and of fluidsynth a second after their
// first note.
//
// The first note is seen where each program says it: fluidsynth's verbose
// output prints every note-on; the calendar's synthesizer writes one debug
// line at its first note (ZYM_DEBUG=mmsystem), and the event log its first
// note-on line. Both programs play through SDL's dummy audio driver. The
// screen is the DISPLAY given, else an Xvfb of 1920 x 1080 started here.
#include "../support/children.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int RUNS = 11;
constexpr double GIVE_UP_SECONDS = 10;
constexpr const char* SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

using bench::Child;

Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return bench::spawn(args, env, true);
}

// Kilobytes of the child's resident set now.
long rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

void end(Child& child) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    close(child.err);
}

// Seconds from start until the child's standard error has a line holding
// needle, or until the event log file holds a note-on; nullopt on giving up.
std::optional<double> wait_for_note(Child& child, Clock::time_point start, const char* needle,
                                    const fs::path& log) {
    std::string text;
    while (seconds_since(start) < GIVE_UP_SECONDS) {
        pollfd p{child.err, POLLIN, 0};
        // The log file is looked at every 0.2 ms; standard error wakes at once.
        if (poll(&p, 1, log.empty() ? 100 : 0) > 0) {
            char buffer[4096];
            const ssize_t n = read(child.err, buffer, sizeof buffer);
            if (n <= 0) {
                return std::nullopt;
            }
            text.append(buffer, static_cast<size_t>(n));
            if (needle && text.find(needle) != std::string::npos) {
                return seconds_since(start);
            }
        }
        if (!log.empty()) {
            std::ifstream in(log);
            std::string line;
            while (std::getline(in, line)) {
                // "<time> 9c kk vv" with a velocity above 0.
                const size_t space = line.find(' ');
                if (space != std::string::npos && line.size() >= space + 9 &&
                    line[space + 1] == '9' && line.compare(space + 7, 2, "00") != 0) {
                    return seconds_since(start);
                }
            }
            usleep(200);
        }
    }
    return std::nullopt;
}

struct Case {
    const char* name;
    std::vector<double> seconds;
    std::vector<double> rss_mb;
};

struct Setup {
    fs::path bin;
    fs::path carol;
    fs::path work;
    std::string display;
};

void prepare_windir(const fs::path& dir, bool fullScreen, const fs::path& log) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
    std::ofstream win(dir / "WIN.INI");
    win << "[Desktop]\nFullScreen=" << (fullScreen ? 1 : 0) << "\n[MIDI]\nSoundFont=" << SOUNDFONT
        << "\n";
    if (!log.empty()) {
        win << "EventLog=" << log.string() << "\n";
        // The event log's id in the output sequence.
        std::ofstream(dir / "ZYMMIDI.INI") << "[Global]\nConfigOut=1159\n";
    }
}

std::optional<double> run_calendar(const Setup& s, bool fullScreen, bool eventLog, Case& c) {
    const fs::path windir = s.work / "windir";
    const fs::path runtime = s.work / "runtime";
    const fs::path log = eventLog ? s.work / "midi.log" : fs::path();
    prepare_windir(windir, fullScreen, log);
    fs::remove(s.work / "midi.log");
    fs::remove_all(runtime);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const auto start = Clock::now();
    Child child = spawn({(s.bin / "yulecal").string()},
                        {"DISPLAY=" + s.display, "SDL_AUDIODRIVER=dummy", "ZYM_DEBUG=mmsystem",
                         "ZYM_WINDIR=" + windir.string(), "XDG_RUNTIME_DIR=" + runtime.string()});
    const auto seconds =
        wait_for_note(child, start, eventLog ? nullptr : "synthesizer: first note", log);
    if (seconds) {
        usleep(1000000);
        c.rss_mb.push_back(rss_kb(child.pid) / 1024.0);
    }
    end(child);
    return seconds;
}

std::optional<double> run_fluidsynth(const Setup& s, Case& c) {
    const auto start = Clock::now();
    Child child = spawn({"fluidsynth", "-a", "sdl2", "-n", "-i", "-v", SOUNDFONT, s.carol.string()},
                        {"SDL_AUDIODRIVER=dummy"});
    const auto seconds = wait_for_note(child, start, "noteon", {});
    if (seconds) {
        usleep(1000000);
        c.rss_mb.push_back(rss_kb(child.pid) / 1024.0);
    }
    end(child);
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main() {
    Setup s;
    s.bin = fs::read_symlink("/proc/self/exe").parent_path();
    s.carol = ZYM_STARTUP_CAROL;
    s.work = fs::temp_directory_path() / ("bench_first_note_" + std::to_string(getpid()));
    fs::create_directories(s.work);
    std::optional<pid_t> xvfb;
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        s.display = d;
    } else if (!(xvfb = bench::start_xvfb("1920x1080x24", s.display))) {
        std::fprintf(stderr, "no DISPLAY and no Xvfb to start\n");
        return 1;
    }
    Case fluid{"fluidsynth, first note of the file", {}, {}};
    Case windowed{"calendar windowed, synthesizer", {}, {}};
    Case full{"calendar full screen, synthesizer", {}, {}};
    Case logged{"calendar windowed, event log", {}, {}};
    bool failed = false;
    auto record = [&](Case& c, std::optional<double> seconds) {
        if (seconds) {
            c.seconds.push_back(*seconds);
        } else {
            std::fprintf(stderr, "%s: no first note within %.0f s\n", c.name, GIVE_UP_SECONDS);
            failed = true;
        }
    };
    for (int run = 0; run < RUNS && !failed; ++run) {
        record(fluid, run_fluidsynth(s, fluid));
        record(windowed, run_calendar(s, false, false, windowed));
        record(full, run_calendar(s, true, false, full));
        record(logged, run_calendar(s, false, true, logged));
    }
    fs::remove_all(s.work);
    if (xvfb) {
        kill(*xvfb, SIGTERM);
        waitpid(*xvfb, nullptr, 0);
    }
    if (failed) {
        return 1;
    }
    const double anchor = median(fluid.seconds);
    std::printf("exec -> first note, medians of %d interleaved fresh runs (SoundFont %s)\n", RUNS,
                SOUNDFONT);
    for (const Case* c : {&fluid, &windowed, &full, &logged}) {
        std::printf("  %-44s %7.1f ms  x%.2f   RSS %6.1f MB\n", c->name, median(c->seconds) * 1e3,
                    median(c->seconds) / anchor, median(c->rss_mb));
    }
    return 0;
}
