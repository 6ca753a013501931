// Program start: WinExec, start_program and the life of a program process.
#include "kernel/internal.h"
#include "kernel/modules.h"
#include "kernel/registry.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

#include <win16/kernel.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace win16::kernel {

namespace {

constexpr UINT kShowNormal = 1;

#if defined(__x86_64__)
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr uint16_t kMachine = EM_386;
#elif defined(__arm__)
constexpr uint16_t kMachine = EM_ARM;
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
#else
constexpr uint16_t kMachine = EM_NONE; // unknown here: not checked
#endif

using ElfHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
constexpr unsigned char kElfClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Splits a WinExec command line into the program's path and its arguments.
void split_command(const char* line, std::string& path, std::string& args) {
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '"') {
        const char* end = std::strchr(p + 1, '"');
        path.assign(p + 1, end ? end : p + std::strlen(p));
        p = end ? end + 1 : p + std::strlen(p);
    } else {
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        path.assign(p, end);
        p = end;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    args = p;
}

struct Launch {
    Module* program;
    std::string args;
    UINT show;
    std::shared_ptr<int> result;
};

// Starts an instance of a registered program module; the caller holds the
// system lock. Libraries the program imports get their entries run here
// when a task is calling (as Win16 runs them while WinExec loads), or first
// thing in the new task when the caller is no task (the process's main
// thread, a test harness).
UINT launch(const Launch& launch) {
    Module* program = launch.program;
    if (program->descriptor->kind != WIN16_PROGRAM || !program->descriptor->win_main)
        return LOAD_ERROR_INVALID_IMAGE;
    Instance* instance = new_instance(program);
    if (!instance)
        return LOAD_ERROR_OUT_OF_MEMORY;
    const std::vector<Module*> closure = module_closure(program);
    const bool in_caller = current_task() != nullptr;
    const HINSTANCE previous = previous_instance(program, instance);
    if (in_caller) {
        if (const UINT refused = acquire_modules(closure)) {
            drop_instance(instance);
            return refused;
        }
    }
    const HINSTANCE handle = instance->handle.get();
    const WINMAINPROC win_main = program->descriptor->win_main;
    const std::string name = program->name;
    const HTASK task =
        start_task(name, handle,
                   [closure, in_caller, handle, previous, win_main, name, args = launch.args,
                    show = launch.show, result = launch.result]() mutable -> int {
                       if (!in_caller) {
                           if (const UINT refused = acquire_modules(closure)) {
                               std::fprintf(stderr, "%s: a library refused to load (error %u)\n",
                                            name.c_str(), unsigned(refused));
                               if (result)
                                   *result = 1;
                               return 1;
                           }
                           add_task_modules(current_task(), closure);
                       }
                       const int code = win_main(handle, previous, args.data(), int(show));
                       if (result)
                           *result = code;
                       return code;
                   });
    Task* t = find_task(task);
    if (!t) {
        if (in_caller)
            release_modules(closure);
        drop_instance(instance);
        return LOAD_ERROR_OUT_OF_MEMORY;
    }
    // The new task cannot run before the caller lets go of the lock, so its
    // references are in place before it starts. When its entries run in
    // the task, a refusal leaves the counts as they were: the task then
    // holds nothing.
    hold_modules_for_task(t, in_caller ? closure : std::vector<Module*>{}, instance);
    return handle.value;
}

} // namespace

UINT check_image_file(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            const std::filesystem::path dir = std::filesystem::path(path).parent_path();
            struct stat dst {};
            return (!dir.empty() && stat(dir.c_str(), &dst) != 0) ? LOAD_ERROR_PATH_NOT_FOUND
                                                                  : LOAD_ERROR_FILE_NOT_FOUND;
        }
        return errno == ENOTDIR ? LOAD_ERROR_PATH_NOT_FOUND : LOAD_ERROR_ACCESS_DENIED;
    }
    if (!S_ISREG(st.st_mode))
        return LOAD_ERROR_INVALID_IMAGE;
    // Code that anyone could have changed is not run: the image must belong
    // to this user (or the system) and must not be writable by others.
    if ((st.st_uid != getuid() && st.st_uid != 0) || (st.st_mode & S_IWOTH))
        return LOAD_ERROR_ACCESS_DENIED;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return LOAD_ERROR_ACCESS_DENIED;
    ElfHeader header{};
    const ssize_t n = ::read(fd, &header, sizeof header);
    ::close(fd);
    if (n != ssize_t(sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != kElfClass || header.e_type != ET_DYN ||
        (kMachine != EM_NONE && header.e_machine != kMachine))
        return LOAD_ERROR_INVALID_IMAGE;
    return 0;
}

UINT start_program(void* dl_handle, const std::string& cmd_line, UINT show) {
    boot_session();
    SystemLockGuard lock;
    UINT error = 0;
    void* dl = dl_handle ? dl_handle : dlopen(nullptr, RTLD_NOW);
    Module* program = register_module(dl, false, error);
    if (!program)
        return error;
    return launch({program, cmd_line, show, nullptr});
}

int run_program_process(int argc, char** argv) {
    const std::string name =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : std::string("program");
    // Before any thread or library: a handler in place now is one that no
    // library replaces with its own.
    watch_session_signals(name);
    boot_session();
    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            args += ' ';
        args += argv[i];
    }
    auto result = std::make_shared<int>(0);
    UINT started = 0;
    {
        SystemLockGuard lock;
        UINT error = 0;
        Module* program = register_module(dlopen(nullptr, RTLD_NOW), false, error);
        if (program && program->descriptor->single_instance && program_runs_elsewhere(program)) {
            debug_output(DebugCategory::Kernel, program->name + " runs already: this copy ends");
            return 0;
        }
        started = program ? launch({program, args, kShowNormal, result}) : error;
    }
    if (started < HINSTANCE_ERROR) {
        std::fprintf(stderr, "%s: cannot start the program (error %u)\n", name.c_str(),
                     unsigned(started));
        return 1;
    }
    // The main thread serves the main loop once one is registered (the
    // display does so when the program first needs the screen, from its
    // task), and otherwise waits for the tasks to end.
    std::stop_source stop;
    std::thread watcher([&stop] {
        wait_for_all_tasks();
        stop.request_stop();
    });
    while (const auto loop = wait_for_main_loop(stop.get_token())) {
        loop(stop.get_token());
        if (stop.stop_requested())
            break;
    }
    watcher.join();
    session_result(*result);
    return *result;
}

} // namespace win16::kernel

using namespace win16::kernel;

UINT WinExec(LPCSTR cmd_line, UINT show) {
    if (!cmd_line)
        return LOAD_ERROR_FILE_NOT_FOUND;
    std::string path, args;
    split_command(cmd_line, path, args);
    if (path.empty())
        return LOAD_ERROR_FILE_NOT_FOUND;
    // A bare name not in the current directory may be in the Windows
    // directory.
    if (path.find('/') == std::string::npos && access(path.c_str(), F_OK) != 0) {
        const std::filesystem::path in_windows = windows_directory() / path;
        if (access(in_windows.c_str(), F_OK) == 0)
            path = in_windows.string();
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec)
        path = absolute.string();
    if (const UINT bad = check_image_file(path))
        return bad;
    boot_session();
    SystemLockGuard lock;
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        debug_output(DebugCategory::Kernel, std::string("WinExec: ") + dlerror());
        return LOAD_ERROR_INVALID_IMAGE;
    }
    UINT error = 0;
    Module* program = register_module(dl, true, error);
    if (!program)
        return error;
    const UINT result = launch({program, args, show, nullptr});
    if (result < HINSTANCE_ERROR)
        unregister_if_unused(program);
    return result;
}
