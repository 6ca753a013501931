// A private JACK server for one test process, and Debian's JACK clients as
// the peers: the server runs the dummy driver under a name of its own (the
// process id in it), so that tests running side by side never meet, and
// every client of this process (and the programs it starts) reaches it
// through JACK_DEFAULT_SERVER.
#pragma once

#include <jack/jack.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace jack_world {

constexpr unsigned kRate = 48000;
// Long periods: on a busy machine a client that misses its cycle loses
// that cycle's events, and a short period misses more often.
constexpr unsigned kPeriod = 1024;

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::string& output) { start(argv, output); }
    Child(Child&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
    Child& operator=(Child&& other) noexcept {
        std::swap(m_pid, other.m_pid);
        return *this;
    }
    ~Child() { stop(); }

    void start(const std::vector<std::string>& argv, const std::string& output) {
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

    void signal(int number) const {
        if (m_pid > 0) {
            kill(m_pid, number);
        }
    }

    // The exit status, or -1 when it did not end within the time.
    int wait_exit(int ms) {
        for (int waited = 0; m_pid > 0 && waited < ms; waited += 10) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    void stop() {
        if (m_pid <= 0) {
            return;
        }
        kill(m_pid, SIGTERM);
        if (wait_exit(3000) == -1) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until pred() holds, up to ms milliseconds.
template <typename Pred> bool wait_for(Pred pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

// Whether a client can reach the server now (the probe says nothing).
inline bool server_answers() {
    jack_set_error_function(+[](const char*) {});
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("probe", JackNoStartServer, &status);
    if (probe == nullptr) {
        return false;
    }
    jack_client_close(probe);
    return true;
}

// Whether a port of that full name exists now.
inline bool port_exists(const std::string& name) {
    jack_set_error_function(+[](const char*) {});
    jack_client_t* probe = jack_client_open("probe", JackNoStartServer, nullptr);
    if (probe == nullptr) {
        return false;
    }
    const bool found = jack_port_by_name(probe, name.c_str()) != nullptr;
    jack_client_close(probe);
    return found;
}

// JACK keeps at most eight servers per user in a table that only a server
// of the same name cleans up after one that was killed, so tests take their
// server's name from a small pool, each name held by a lock file while its
// test runs; a test waits when all are taken.
class Server {
public:
    static constexpr int kPool = 4;

    // dir: where the server's and the clients' output go.
    explicit Server(const std::string& dir) : m_dir(dir) {
        for (;;) {
            for (int slot = 0; slot < kPool && m_lock < 0; ++slot) {
                const std::string lock = "/tmp/zymtest-jack-" + std::to_string(slot) + ".lock";
                const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    m_lock = fd;
                    m_name = "zymtest-" + std::to_string(slot);
                } else if (fd >= 0) {
                    ::close(fd);
                }
            }
            if (m_lock >= 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        setenv("JACK_DEFAULT_SERVER", m_name.c_str(), 1);
        remove_leftovers();
        start();
    }

    void start() {
        // A client timeout of 5 s: on a loaded machine a client's activation
        // can take longer than the default half second, and the server then
        // drops it.
        m_jackd.start({"jackd", "-n", m_name, "-t", "5000", "-d", "dummy", "-r",
                       std::to_string(kRate), "-p", std::to_string(kPeriod)},
                      m_dir + "/jackd.log");
        m_up = wait_for(server_answers, 30000);
    }

    bool up() const { return m_up; }
    const std::string& name() const { return m_name; }
    Child& process() { return m_jackd; }

    // Debian's MIDI monitor, as client "midi-monitor" with its port
    // "midi-monitor:input"; -a: each line starts with the frame since it
    // started.
    Child dump(const std::string& output) {
        Child child({"jack_midi_dump", "-a"}, output);
        wait_for([] { return port_exists("midi-monitor:input"); }, 20000);
        return child;
    }

    // Debian's sequencer: a loop of loop_frames frames with notes
    // (start frame, key, length in frames) on port "<name>:out".
    Child midiseq(const std::string& name, unsigned loop_frames,
                  const std::vector<std::array<unsigned, 3>>& notes, const std::string& output) {
        std::vector<std::string> argv = {"jack_midiseq", name, std::to_string(loop_frames)};
        for (const auto& note : notes) {
            for (unsigned value : note) {
                argv.push_back(std::to_string(value));
            }
        }
        Child child(argv, output);
        wait_for([&] { return port_exists(name + ":out"); }, 20000);
        return child;
    }

    ~Server() {
        m_jackd.stop();
        remove_leftovers();
        ::close(m_lock);
    }

    // A server that was killed leaves its socket and its clients'
    // semaphores behind, under its name; a new server of that name would
    // find them with stale counts.
    void remove_leftovers() const {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
            const std::string file = entry.path().filename().string();
            if (file.find("_" + m_name + "_") != std::string::npos) {
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }

private:
    std::string m_name;
    std::string m_dir;
    int m_lock = -1;
    Child m_jackd;
    bool m_up = false;
};

// One line of jack_midi_dump -a: "<frame>: <hex bytes> <description>".
struct DumpEvent {
    long frame;
    std::vector<uint8_t> bytes;
};

inline std::vector<DumpEvent> parse_dump(const std::string& text) {
    std::vector<DumpEvent> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        char* end = nullptr;
        const long frame = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() + colon) {
            continue; // not an event line
        }
        DumpEvent event{frame, {}};
        std::istringstream hex(line.substr(colon + 1));
        std::string word;
        while (hex >> word && word.size() == 2 &&
               word.find_first_not_of("0123456789abcdef") == std::string::npos) {
            event.bytes.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
        }
        if (!event.bytes.empty()) {
            events.push_back(std::move(event));
        }
    }
    return events;
}

} // namespace jack_world
