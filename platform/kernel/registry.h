// The module registry's records, shared by the kernel's module, resource and
// program-start code. Everything here is touched under the system lock.
#pragma once

#include "kernel/objects.h"

#include <win16/module.h>
#include <win16/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace win16::kernel {

class Task;

struct Instance;

struct Resource {
    explicit Resource(const Win16ResourceEntry* found) : entry(found) {}

    const Win16ResourceEntry* entry;
    HGLOBAL loaded; // the copy LoadResource made, while loaded
    int load_count = 0;
    KernelHandle handle{this};
};

struct Module {
    KernelHandle handle{this};
    std::string name;
    std::string file;
    void* dl = nullptr;           // dlopen handle
    bool close_on_unload = false; // opened by the kernel (not by the linker)
    const Win16ModuleDescriptor* descriptor = nullptr;
    std::vector<Module*> imports;
    int usage = 0;
    int library_loads = 0; // LoadLibrary references not yet freed
    bool entry_done = false;
    std::map<const Win16ResourceEntry*, std::unique_ptr<Resource>> resources; // found ones
    std::vector<std::unique_ptr<Instance>> instances; // programs: the live ones, oldest first
};

struct Instance {
    explicit Instance(Module* program) : module(program) {}

    Module* module;
    Task* task = nullptr;
    KernelHandle handle{this};
};

// Oldest first.
const std::vector<std::unique_ptr<Module>>& registered_modules();
// A module or instance handle's module.
Module* module_from_handle(HINSTANCE handle);
// Registers the module in the shared object dl (or finds it registered).
// error: 11 when dl holds no valid descriptor of its own.
Module* register_module(void* dl, bool close_on_unload, UINT& error);
// A library by module name or path: registered, loaded by the linker, or
// found beside the other modules. error: 2 not found, 11 not a module.
Module* find_library(const char* name, UINT& error);
// The module and everything it imports, imports first, each once.
std::vector<Module*> module_closure(Module* module);
// Counts one more user of every module of the closure, running the entry of
// each library at its first load, in order. 0, or 20 when an entry refused
// (every count is then as before).
UINT acquire_modules(const std::vector<Module*>& closure);
// One user less of each, in reverse order; a library whose count reaches 0
// gets its exit routine and leaves the registry.
void release_modules(const std::vector<Module*>& closure);
// The task holds these references until it ends.
void hold_modules_for_task(Task* task, std::vector<Module*> closure, Instance* instance);
// References acquired in the task itself, after hold_modules_for_task.
void add_task_modules(Task* task, std::vector<Module*> closure);
// Leaves the registry when no one uses the module (a start that failed).
void unregister_if_unused(Module* module);

// A new instance of the program, owned by it; null when the handle space is
// full.
Instance* new_instance(Module* program);
// The instance is gone: its handle names nothing, and when it was the last
// of its program here, this process no longer runs the program.
void drop_instance(Instance* instance);
Module* program_module_of_task(Task* task);

// 0 when another instance of the program runs in this process or another
// process of this user: that instance's handle (another process: the
// foreign-instance value). Registers this process as running the program
// until drop_instance(self).
HINSTANCE previous_instance(Module* program, Instance* self);
// Whether another process of this user runs the program; registers this
// process as running it only when none does.
bool program_runs_elsewhere(Module* program);

// Whether path is an ELF shared object of this machine (not yet loaded).
// 0, or the WinExec error: LOAD_ERROR_FILE_NOT_FOUND, _PATH_NOT_FOUND,
// _ACCESS_DENIED (unsafe to run) or _INVALID_IMAGE (not a shared object).
UINT check_image_file(const std::string& path);

} // namespace win16::kernel
