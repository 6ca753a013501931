// Exec to the first painted frame, and the memory then, of the calendar
// full screen against a trivial SDL2 program presenting the same way (the
// window's surface) and one presenting with a renderer (OpenGL where the
// system has it): fresh processes, interleaved, medians. The frame is seen
// where the user sees it: the middle pixel of the screen, read from the X
// server every millisecond, changes from what it was before the exec (so
// any build of the calendar can be compared). The resident memory is read
// a second later, and whether the program loaded OpenGL (libGLX, a DRI
// driver such as Mesa's llvmpipe, libLLVM).
//
//   bench_startup_frame [runs] [another calendar to compare]   (default 11)
//
// Needs an X display whose root stays black, without a window manager:
// xvfb-run -s '-screen 0 1920x1080x24 -br' bench_startup_frame; or with one
// that paints no background of its own (xvfb-run -s ... sh -c 'openbox &
// sleep 1; bench_startup_frame'), where SDL need not wait for a full-screen
// window to be answered. The calendar runs with SDL's dummy audio, a private
// Windows directory and its default ports.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
    std::string ini; // its WIN.INI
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

Display* g_x = nullptr;

unsigned long middle_pixel() {
    const int screen = DefaultScreen(g_x);
    XImage* image = XGetImage(g_x, RootWindow(g_x, screen), DisplayWidth(g_x, screen) / 2,
                              DisplayHeight(g_x, screen) / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// One fresh run: false when the program showed no frame.
bool run_once(Program& p, const std::string& windir) {
    const unsigned long before = middle_pixel();
    const double start = monotonic();
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        if (p.calendar) {
            std::ofstream(windir + "/WIN.INI") << p.ini;
            setenv("ZYM_WINDIR", windir.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (windir + "/run").c_str(), 1);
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
    double frame = 0;
    while (monotonic() - start < 20) {
        if (middle_pixel() != before) {
            frame = monotonic();
            break;
        }
        usleep(1000);
    }
    bool ok = frame > 0;
    if (ok) {
        usleep(1000 * 1000);
        p.ms.push_back((frame - start) * 1e3);
        p.rss_mb.push_back(rss_mb(pid));
        p.gl = p.gl || loaded_gl(pid);
    } else {
        std::fprintf(stderr, "%s: no frame within 20 s\n", p.label.c_str());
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
    // The next run starts from the empty screen again.
    for (int i = 0; i < 500 && middle_pixel() != before; ++i)
        usleep(2000);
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
    g_x = XOpenDisplay(nullptr);
    if (!g_x) {
        std::printf("bench_startup_frame needs a display: xvfb-run -s '-screen 0 1920x1080x24 -br' "
                    "%s\n",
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
    // Every calendar full screen, whatever its default.
    const std::string full = "[Desktop]\nFullScreen=1\n";
    auto add = [&](std::string label, std::vector<std::string> args, std::string ini) {
        Program p;
        p.label = std::move(label);
        p.argv = std::move(args);
        p.calendar = !ini.empty();
        p.ini = std::move(ini);
        programs.push_back(std::move(p));
    };
    add("trivial SDL2, window surface", {ZYM_BENCH_ANCHOR, "surface"}, "");
    add("trivial SDL2, renderer", {ZYM_BENCH_ANCHOR, "renderer"}, "");
    // Its own window, shown once the program has made it.
    add("calendar", {ZYM_BENCH_CALENDAR}, full);
    // The whole screen in one window, shown when the screen opens.
    add("calendar, SingleWindow=1", {ZYM_BENCH_CALENDAR}, full + "SingleWindow=1\n");
    if (argc > 2)
        add(std::string("calendar ") + argv[2], {argv[2]}, full);
    for (int round = 0; round < runs; ++round)
        for (auto& p : programs)
            run_once(p, windir);

    std::printf("exec -> first painted frame, full screen, median of %d interleaved fresh runs\n",
                runs);
    std::printf("%-40s %10s %10s %10s %6s\n", "program", "ms", "IQR ms", "RSS MB", "OpenGL");
    for (auto& p : programs)
        std::printf("%-40s %10.1f %10.1f %10.1f %6s\n", p.label.c_str(), median(p.ms), spread(p.ms),
                    median(p.rss_mb), p.gl ? "yes" : "no");
    const double anchor = median(programs[0].ms);
    if (anchor > 0)
        for (size_t i = 2; i < programs.size(); ++i)
            std::printf("%s / trivial SDL2 (window surface): %.2fx\n", programs[i].label.c_str(),
                        median(programs[i].ms) / anchor);
    std::string cleanup = "rm -rf '" + windir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
