// Previous instances, in this process and across processes.
//
// In this process every program module keeps the list of its live
// instances, so that the previous instance is a look at that list.
//
// Across processes, every process that runs a program holds an exclusive
// lock on a file of its own, "<MODULE>.<pid>.instance", in the private
// runtime directory, for as long as an instance of the program runs in it.
// Another process asking for a previous instance tries to lock each such
// file: one it cannot lock belongs to a live process; one it can is left
// over from a process that died and is removed. A guard lock on
// "<MODULE>.lock" makes the look and the registration one step, so that of
// two processes starting at once exactly one sees the other.
#include "kernel/internal.h"
#include "kernel/objects.h"
#include "kernel/registry.h"
#include "kernel/session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win16::kernel {

namespace {

struct Held {
    int fd = -1;
    std::string path;
    int instances = 0;
};

std::map<std::string, Held>& held() {
    static auto* m = new std::map<std::string, Held>;
    return *m;
}

// The paths of the files this process holds, for an end that cannot wait
// for the system lock (drop_instance_files).
std::mutex& held_paths_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<std::string>& held_paths() {
    static auto* v = new std::vector<std::string>;
    return *v;
}

std::string file_stem(const std::string& module) {
    std::string s;
    for (unsigned char c : module)
        s += std::isalnum(c) ? char(c) : '_';
    return s;
}

// The guard file, opened without following links. Anything but a regular
// file of ours in its place (a link someone planted would turn the check
// off) is removed and the file made afresh; the directory is ours alone.
int open_guard(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat st {};
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid())
            return fd;
        if (fd >= 0)
            ::close(fd);
        if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::unlink(path.c_str()) != 0)
            break;
        std::fprintf(stderr, "%s was not a lock file of ours: made afresh\n", path.c_str());
    }
    std::fprintf(stderr, "%s cannot be used as a lock file: %s\n", path.c_str(),
                 std::strerror(errno));
    return -1;
}

enum class Claim { Always, OnlyWhenAlone };

// Whether a live process other than this one runs the program. Registers
// this process as running it, unless it is to stay out when another runs.
bool other_process_runs(const std::string& module, Claim claim) {
    const std::optional<std::filesystem::path> dir = runtime_directory();
    if (!dir)
        return false; // no private place: nothing can be known, nothing is claimed
    const std::string stem = file_stem(module);
    const int guard = open_guard((*dir / (stem + ".lock")).string());
    if (guard < 0)
        return false;
    flock(guard, LOCK_EX);

    const std::string own_name = stem + "." + std::to_string(getpid()) + ".instance";
    const std::string prefix = stem + ".";
    bool alive = false;
    if (DIR* d = opendir(dir->c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == own_name || name.rfind(prefix, 0) != 0 || name.size() < 9 ||
                name.compare(name.size() - 9, 9, ".instance") != 0)
                continue;
            // Only "<stem>.<digits>.instance": another module's stem may
            // start with this one's.
            const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 9);
            if (middle.empty() || middle.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string path = (*dir / name).string();
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0)
                continue;
            if (flock(fd, LOCK_EX | LOCK_NB) != 0)
                alive = true;
            else
                ::unlink(path.c_str());
            ::close(fd);
        }
        closedir(d);
    }
    Held& mine = held()[module];
    if (mine.fd < 0 && !(alive && claim == Claim::OnlyWhenAlone)) {
        mine.path = (*dir / own_name).string();
        mine.fd = ::open(mine.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (mine.fd >= 0) {
            flock(mine.fd, LOCK_EX);
            std::lock_guard lock(held_paths_mutex());
            held_paths().push_back(mine.path);
        }
    }
    if (mine.fd < 0 && mine.instances == 0)
        held().erase(module);
    flock(guard, LOCK_UN);
    ::close(guard);
    return alive;
}

} // namespace

bool program_runs_elsewhere(Module* program) {
    return other_process_runs(program->name, Claim::OnlyWhenAlone);
}

HINSTANCE previous_instance(Module* program, Instance* self) {
    HINSTANCE previous;
    // In this process: the earliest other live instance of the program.
    for (Instance* i : program->instances) {
        if (i != self) {
            previous = i->handle;
            break;
        }
    }
    const bool elsewhere = other_process_runs(program->name, Claim::Always);
    ++held()[program->name].instances;
    if (!previous && elsewhere)
        previous = HINSTANCE(kForeignInstance);
    return previous;
}

void instance_ended(Instance* instance) {
    Module* program = instance->module;
    std::erase(program->instances, instance);
    auto it = held().find(program->name);
    if (it == held().end() || --it->second.instances > 0)
        return;
    if (it->second.fd >= 0) {
        {
            std::lock_guard lock(held_paths_mutex());
            std::erase(held_paths(), it->second.path);
        }
        ::unlink(it->second.path.c_str());
        ::close(it->second.fd);
    }
    held().erase(it);
}

void drop_instance_files() {
    std::lock_guard lock(held_paths_mutex());
    for (const std::string& path : held_paths())
        ::unlink(path.c_str());
    held_paths().clear();
}

} // namespace win16::kernel
