// What the benchmarks that start programs share: starting one with more
// environment (its standard error caught on a pipe, or thrown away), and an
// Xvfb of their own when there is no display.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

struct Child {
    pid_t pid = -1;
    int err = -1; // its standard error, when caught
};

// Starts args[0] (looked up on PATH) with env added to this program's
// environment; standard output goes nowhere, standard error to a pipe read
// through Child::err when catch_errors, else nowhere. Ends this program when
// the child cannot start.
inline Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   bool catch_errors) {
    int pipe_fds[2] = {-1, -1};
    if (catch_errors && pipe(pipe_fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (catch_errors) {
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> all_env = env;
    for (char** e = environ; *e; ++e) {
        all_env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (const std::string& e : all_env) {
        envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (catch_errors) {
        close(pipe_fds[1]);
        child.err = pipe_fds[0];
    }
    return child;
}

// An Xvfb of the given screen ("1920x1080x24"); its display number comes
// back through -displayfd into display (":N"). nullopt when it cannot start.
inline std::optional<pid_t> start_xvfb(const char* screen, std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
                          screen, "-nolisten",  "tcp",      nullptr};
    pid_t pid = 0;
    const int started =
        posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (started != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    char buffer[32] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
    close(fds[0]);
    if (n <= 0) {
        kill(pid, SIGTERM);
        return std::nullopt;
    }
    display = ":" + std::string(buffer, static_cast<size_t>(n));
    display.erase(display.find_last_not_of("\n") + 1);
    return pid;
}

} // namespace bench
