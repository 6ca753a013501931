// Program instances, and their previous instances in this process and
// across processes.
//
// In this process every program module owns its live instances, oldest
// first, so that the previous instance is a look at that list.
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
#include "kernel/process_wide.h"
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
#include <memory>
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

struct InstanceFiles {
    std::map<std::string, Held> held; // by module name; under the system lock
    // The paths of the files this process holds, for an end that cannot
    // wait for the system lock (drop_instance_files).
    std::mutex paths_mutex;
    std::vector<std::string> paths;
};

InstanceFiles& files() {
    return process_wide<InstanceFiles>();
}

std::map<std::string, Held>& held() {
    return files().held;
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
            std::lock_guard lock(files().paths_mutex);
            files().paths.push_back(mine.path);
        }
    }
    if (mine.fd < 0 && mine.instances == 0)
        held().erase(module);
    flock(guard, LOCK_UN);
    ::close(guard);
    return alive;
}

// One instance of the program less in this process: the last one gives
// its instance file up.
void instance_gone(const std::string& program) {
    auto it = held().find(program);
    if (it == held().end() || --it->second.instances > 0)
        return;
    if (it->second.fd >= 0) {
        {
            std::lock_guard lock(files().paths_mutex);
            std::erase(files().paths, it->second.path);
        }
        ::unlink(it->second.path.c_str());
        ::close(it->second.fd);
    }
    held().erase(it);
}

} // namespace

bool program_runs_elsewhere(Module* program) {
    return other_process_runs(program->name, Claim::OnlyWhenAlone);
}

HINSTANCE previous_instance(Module* program, Instance* self) {
    HINSTANCE previous;
    // In this process: the earliest other live instance of the program.
    for (const auto& i : program->instances) {
        if (i.get() != self) {
            previous = i->handle.get();
            break;
        }
    }
    const bool elsewhere = other_process_runs(program->name, Claim::Always);
    ++held()[program->name].instances;
    if (!previous && elsewhere)
        previous = HINSTANCE(kForeignInstance);
    return previous;
}

Instance* new_instance(Module* program) {
    auto instance = std::make_unique<Instance>(program);
    if (!instance->handle)
        return nullptr;
    program->instances.push_back(std::move(instance));
    return program->instances.back().get();
}

void drop_instance(Instance* instance) {
    Module* program = instance->module;
    std::erase_if(program->instances, [instance](const auto& i) { return i.get() == instance; });
    instance_gone(program->name);
}

void drop_instance_files() {
    std::lock_guard lock(files().paths_mutex);
    for (const std::string& path : files().paths)
        ::unlink(path.c_str());
    files().paths.clear();
}

} // namespace win16::kernel
