// Exec to the first painted frame, and the memory then, of the calendar
// full screen against a trivial SDL2 program presenting the same way (the
// window's surface) and one presenting with a renderer (OpenGL where the
// system has it): fresh processes, interleaved, medians. Each program says
// on standard error when its first frame is out (CLOCK_MONOTONIC); its
// resident memory is read a second later, and whether it loaded OpenGL
// (libGL, Mesa's llvmpipe and libLLVM).
//
//   bench_startup_frame [runs] [another calendar to compare]   (default 11)
//
// Needs a display: under xvfb-run -s '-screen 0 1920x1080x24' where there
// is none. The calendar runs with SDL's dummy audio, a private Windows
// directory and its default ports.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Program {
    std::string label;
    std::vector<std::string> argv;
    bool calendar = false;
    std::vector<double> ms;
    std::vector<double> rss_mb;
    bool gl = false;
};

double monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double rss_mb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

bool loaded_gl(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libLLVM") != std::string::npos || line.find("libGLX") != std::string::npos ||
            line.find("_dri.so") != std::string::npos)
            return true;
    return false;
}

// One fresh run: false when the program showed no frame.
bool run_once(Program& p, const std::string& windir) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    const double start = monotonic();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        if (p.calendar) {
            setenv("ZYM_WINDIR", windir.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (windir + "/run").c_str(), 1);
            setenv("ZYM_DEBUG", "display", 1);
            setenv("ZYM_SCREEN", "sdl", 1);
        }
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> args;
        for (auto& a : p.argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    double frame = 0;
    char buffer[512];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        auto at = text.find("first frame at ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            frame = std::atof(text.c_str() + at + 15);
            break;
        }
    }
    bool ok = frame > 0;
    if (ok) {
        usleep(1000 * 1000);
        p.ms.push_back((frame - start) * 1e3);
        p.rss_mb.push_back(rss_mb(pid));
        p.gl = p.gl || loaded_gl(pid);
    } else {
        std::fprintf(stderr, "%s: no first frame: %s\n", p.label.c_str(), text.c_str());
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            break;
        }
        usleep(10 * 1000);
    }
    if (pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return ok;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double spread(std::vector<double> v) {
    if (v.size() < 4)
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() * 3 / 4] - v[v.size() / 4];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        std::printf("bench_startup_frame needs a display: xvfb-run -s '-screen 0 1920x1080x24' %s\n",
                    argv[0]);
        return 0;
    }
    char pattern[] = "/tmp/bench_startup_frame.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string windir = dir;
    mkdir((windir + "/run").c_str(), 0700);

    std::vector<Program> programs;
    programs.push_back({"trivial SDL2, window surface", {ZYM_BENCH_ANCHOR, "surface"}});
    programs.push_back({"trivial SDL2, renderer", {ZYM_BENCH_ANCHOR, "renderer"}});
    programs.push_back({"calendar", {ZYM_BENCH_CALENDAR}, true});
    if (argc > 2)
        programs.push_back({std::string("calendar ") + argv[2], {argv[2]}, true});
    for (int round = 0; round < runs; ++round)
        for (auto& p : programs)
            run_once(p, windir);

    std::printf("exec -> first painted frame, full screen, median of %d interleaved fresh runs\n",
                runs);
    std::printf("%-40s %10s %10s %10s %6s\n", "program", "ms", "IQR ms", "RSS MB", "OpenGL");
    for (auto& p : programs)
        std::printf("%-40s %10.1f %10.1f %10.1f %6s\n", p.label.c_str(), median(p.ms),
                    spread(p.ms), median(p.rss_mb), p.gl ? "yes" : "no");
    const double anchor = median(programs[0].ms);
    if (anchor > 0)
        std::printf("calendar / trivial SDL2 (window surface): %.2fx\n",
                    median(programs[2].ms) / anchor);
    std::string cleanup = "rm -rf '" + windir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
