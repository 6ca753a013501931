// Previous instances across processes.
//
// Every process that runs a program holds an exclusive lock on a file of
// its own, "<MODULE>.<pid>.instance", in the private runtime directory, for
// as long as an instance of the program runs in it. Another process asking
// for a previous instance tries to lock each such file: one it cannot lock
// belongs to a live process; one it can is left over from a process that
// died and is removed. A guard lock on "<MODULE>.lock" makes the look and
// the registration one step, so that of two processes starting at once
// exactly one sees the other.
#include "kernel/objects.h"
#include "kernel/registry.h"
#include "kernel/session.h"

#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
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

std::string file_stem(const std::string& module) {
    std::string s;
    for (unsigned char c : module)
        s += std::isalnum(c) ? char(c) : '_';
    return s;
}

// Whether a live process other than this one runs the program; registers
// this process when it does not yet hold its file.
bool other_process_runs(const std::string& module) {
    const std::optional<std::filesystem::path> dir = runtime_directory();
    if (!dir)
        return false; // no private place: nothing can be known, nothing is claimed
    const std::string stem = file_stem(module);
    const std::string guard_path = (*dir / (stem + ".lock")).string();
    const int guard = ::open(guard_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    if (mine.fd < 0) {
        mine.path = (*dir / own_name).string();
        mine.fd = ::open(mine.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (mine.fd >= 0)
            flock(mine.fd, LOCK_EX);
    }
    flock(guard, LOCK_UN);
    ::close(guard);
    return alive;
}

} // namespace

HINSTANCE previous_instance(Module* program, Instance* self) {
    HINSTANCE previous;
    // In this process: any other live instance of the program.
    for (uint16_t h = kFirstKernelHandle; h < kForeignInstance && !previous; ++h) {
        Instance* i = find_as<Instance>(h, ObjectKind::Instance);
        if (i && i != self && i->module == program)
            previous = i->handle;
    }
    const bool elsewhere = other_process_runs(program->name);
    ++held()[program->name].instances;
    if (!previous && elsewhere)
        previous = HINSTANCE(kForeignInstance);
    return previous;
}

void instance_ended(Module* program) {
    auto it = held().find(program->name);
    if (it == held().end() || --it->second.instances > 0)
        return;
    if (it->second.fd >= 0) {
        ::unlink(it->second.path.c_str());
        ::close(it->second.fd);
    }
    held().erase(it);
}

} // namespace win16::kernel
