// PROCLOADMFF on large generated Standard MIDI Files (16 tracks, merged onto
// one port), beside FluidSynth's own file player loading the same file.
//
// Each load runs in a fresh process of this program, the two sides
// interleaved, so that neither finds a heap or caches that an earlier load
// warmed: a best-of-N inside one process measured whichever side happened to
// run after the other. The load alone is timed inside the child; the
// process's start, the session's boot and the synthesizer's creation are
// not. Prints the median of each side, the ratio of the medians and the
// spread of the per-run ratios, at 0.8 M and 3.2 M events (the load must
// grow linearly with the events).
//
// FluidSynth parses a file only when its player first runs: the file is
// added and played on a synthesizer whose player runs on sample time, and
// the first rendered block of 64 frames makes the player load it (its total
// ticks become known then). That block's own rendering, measured on the same
// synthesizer without a player, is subtracted.
#include "../smf_read/bench_song.h"
#include "framework/engine/loader.h"

#include "testing/harness.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int TRACKS = 16;
constexpr int RUNS = 11;
constexpr int FRAMES = 64;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Fluid {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    float left[FRAMES];
    float right[FRAMES];

    Fluid() {
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = new_fluid_synth(settings);
    }
    ~Fluid() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }
    Fluid(const Fluid&) = delete;
    Fluid& operator=(const Fluid&) = delete;

    void render() { fluid_synth_write_float(synth, FRAMES, left, 0, 1, right, 0, 1); }

    double block_time() {
        double best = 1e9;
        for (int i = 0; i < 20; ++i) {
            auto start = std::chrono::steady_clock::now();
            render();
            best = std::min(best, seconds_since(start));
        }
        return best;
    }

    // Seconds to parse the file; 0 when the player did not take it.
    double load(const std::string& path) {
        fluid_player_t* player = new_fluid_player(synth);
        auto start = std::chrono::steady_clock::now();
        fluid_player_add(player, path.c_str());
        fluid_player_play(player);
        render();
        const double seconds = seconds_since(start);
        const bool loaded = fluid_player_get_total_ticks(player) > 0;
        fluid_player_stop(player);
        delete_fluid_player(player);
        return loaded ? seconds : 0;
    }
};

// --- the children: one load each, its seconds on standard output ---------

int child_ours(const char* path) {
    win16::testing::Session session;
    static DllBlock block{};
    static AppBlock app{};
    app.dllBlock = &block;
    block.seqPortCount = 1;
    double seconds = 0;
    WORD result = 0;
    session.run_task([&] {
        auto start = std::chrono::steady_clock::now();
        result = PROCLOADMFF(&app, HWND{}, "bench", path, 0);
        seconds = seconds_since(start);
        return 0;
    });
    if (result != 0) {
        std::fprintf(stderr, "PROCLOADMFF failed with %u\n", result);
        return 1;
    }
    std::printf("%.9f %lu\n", seconds, static_cast<unsigned long>(block.seqTracks[0].eventCount));
    return 0;
}

int child_fluid(const char* path) {
    Fluid fluid;
    const double block_time = fluid.block_time();
    const double parsed = fluid.load(path);
    if (parsed == 0) {
        std::fprintf(stderr, "FluidSynth's player did not load the file\n");
        return 1;
    }
    std::printf("%.9f 0\n", parsed - block_time);
    return 0;
}

// --- the parent ------------------------------------------------------------

struct Run {
    double seconds = 0;
    unsigned long events = 0;
};

// Runs this program as a child with the arguments and reads its one line.
Run run_child(const char* self, const char* side, const std::string& path) {
    int out[2];
    if (pipe(out) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string sideArg = side;
    std::string pathArg = path;
    char* argv[] = {const_cast<char*>(self), sideArg.data(), pathArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, &actions, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lu", &run.seconds, &run.events) != 2) {
        std::fprintf(stderr, "the %s child failed\n", side);
        std::exit(1);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Measured {
    double ours = 0;
    double fluid = 0;
    double ratioLow = 0;
    double ratioHigh = 0;
    unsigned long events = 0;
};

Measured measure(const char* self, int eventsPerTrack) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("bench_mff_load_" + std::to_string(::getpid()) +
                                                   "_" + std::to_string(eventsPerTrack) + ".mid"))
            .string();
    {
        const std::string file = bench_song(TRACKS, eventsPerTrack);
        std::ofstream(path, std::ios::binary)
            .write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    std::vector<double> ours;
    std::vector<double> fluid;
    std::vector<double> ratios;
    Measured m;
    for (int run = 0; run < RUNS; ++run) {
        // Alternate which side goes first, so that neither always follows
        // the other.
        Run a;
        Run b;
        if (run % 2 == 0) {
            a = run_child(self, "--ours", path);
            b = run_child(self, "--fluid", path);
        } else {
            b = run_child(self, "--fluid", path);
            a = run_child(self, "--ours", path);
        }
        ours.push_back(a.seconds);
        fluid.push_back(b.seconds);
        ratios.push_back(a.seconds / b.seconds);
        m.events = a.events;
    }
    std::filesystem::remove(path);
    m.ours = median(ours);
    m.fluid = median(fluid);
    std::sort(ratios.begin(), ratios.end());
    // The middle half of the per-run ratios.
    m.ratioLow = ratios[RUNS / 4];
    m.ratioHigh = ratios[RUNS - 1 - RUNS / 4];
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ours") == 0) {
        return child_ours(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--fluid") == 0) {
        return child_fluid(argv[2]);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const Measured small = measure(self.c_str(), 50000);
    const Measured large = measure(self.c_str(), 200000);
    std::printf("fresh processes, medians of %d interleaved runs each\n", RUNS);
    for (const Measured* m : {&small, &large}) {
        std::printf("%5.2f M events: PROCLOADMFF %8.2f ms (%5.1f ns/event)   FluidSynth %8.2f ms"
                    "   ratio %.2f (middle half of runs %.2f to %.2f)\n",
                    m->events / 1e6, m->ours * 1e3, m->ours / m->events * 1e9, m->fluid * 1e3,
                    m->ours / m->fluid, m->ratioLow, m->ratioHigh);
    }
    std::printf("growth from 0.8 M to 3.2 M events: PROCLOADMFF x%.2f, FluidSynth x%.2f"
                " (events x%.2f)\n",
                large.ours / small.ours, large.fluid / small.fluid,
                static_cast<double>(large.events) / small.events);
    return 0;
}
