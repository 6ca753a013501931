// The module registry: loading, usage counts, entry and exit routines,
// exports.
//
// Libraries are ordinary shared objects, linked by the dynamic linker to
// the modules that call them; the kernel finds each one's descriptor in the
// object itself and counts its users. A module the kernel opened itself
// (LoadLibrary by path, a program image) is closed again when its last user
// has gone.
#include "kernel/modules.h"

#include "kernel/internal.h"
#include "kernel/objects.h"
#include "kernel/process_wide.h"
#include "kernel/registry.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"

#include <win16/kernel.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <map>
#include <unistd.h>

namespace win16::kernel {

namespace {

struct Registry {
    std::vector<std::unique_ptr<Module>> modules; // in the order they were registered
    std::map<Task*, std::pair<std::vector<Module*>, Instance*>> task_refs;
};

Registry& registry() {
    assert_system_lock();
    return process_wide<Registry>();
}

std::string upper(std::string s) {
    AnsiUpper(s.data());
    return s;
}

// The module name a caller means by name: "zymcore.dll" is ZYMCORE.
std::string stem_of(const char* name) {
    std::string s = std::filesystem::path(name).filename().string();
    if (const size_t dot = s.find('.'); dot != std::string::npos)
        s.erase(dot);
    return upper(s);
}

// The descriptor defined by the object dl itself, not one of an object it
// depends on.
const Win16ModuleDescriptor* own_descriptor(void* dl) {
    void* symbol = dlsym(dl, WIN16_MODULE_SYMBOL);
    if (!symbol)
        return nullptr;
    Dl_info info{};
    link_map* where = nullptr;
    link_map* own = nullptr;
    if (!dladdr1(symbol, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) ||
        dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || where != own)
        return nullptr;
    const auto get = reinterpret_cast<WIN16DESCRIPTORPROC>(symbol);
    const Win16ModuleDescriptor* d = get();
    if (!d || d->magic != WIN16_MODULE_MAGIC || d->abi != WIN16_MODULE_ABI || !d->name || !*d->name)
        return nullptr;
    return d;
}

std::string object_file(void* dl) {
    link_map* own = nullptr;
    std::string file;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &own) == 0 && own && own->l_name && *own->l_name)
        file = own->l_name;
    else
        file = "/proc/self/exe"; // the executable's own map has no name
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(file, ec);
    return ec ? file : canonical.string();
}

Module* registered_by_name(const std::string& name) {
    for (const auto& m : registry().modules) {
        if (names_equal(m->name.c_str(), name.c_str()))
            return m.get();
    }
    return nullptr;
}

// A library the dynamic linker has loaded already (the usual case: the
// program links its libraries).
Module* loaded_by_linker(const std::string& name) {
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &files);
    for (const std::string& f : files) {
        void* dl = dlopen(f.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!dl)
            continue;
        const Win16ModuleDescriptor* d = own_descriptor(dl);
        if (d && d->kind == WIN16_LIBRARY && names_equal(d->name, name.c_str())) {
            UINT error = 0;
            if (Module* m = register_module(dl, false, error))
                return m;
        }
        dlclose(dl);
    }
    return nullptr;
}

Module* open_library_file(const std::string& path, UINT& error) {
    error = check_image_file(path);
    if (error)
        return nullptr;
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        debug_output(DebugCategory::Kernel, std::string("LoadLibrary: ") + dlerror());
        error = LOAD_ERROR_INVALID_IMAGE;
        return nullptr;
    }
    Module* m = register_module(dl, true, error);
    if (m && m->descriptor->kind != WIN16_LIBRARY) {
        unregister_if_unused(m);
        error = LOAD_ERROR_INVALID_IMAGE;
        return nullptr;
    }
    return m;
}

void run_exit(Module* m) {
    if (m->descriptor->kind == WIN16_LIBRARY && m->entry_done && m->descriptor->wep)
        m->descriptor->wep(WEP_FREE_DLL);
}

void unregister(Module* m) {
    Registry& r = registry();
    const auto it = std::find_if(r.modules.begin(), r.modules.end(),
                                 [m](const auto& p) { return p.get() == m; });
    std::unique_ptr<Module> gone = std::move(*it);
    r.modules.erase(it);
    gone->resources.clear();
    free_module_blocks(gone->handle.get());
    void* const dl = gone->close_on_unload ? gone->dl : nullptr;
    gone.reset();
    // Last: the descriptor and resource entries live in the object.
    if (dl)
        dlclose(dl);
}

void collect(Module* m, std::vector<Module*>& out) {
    if (std::find(out.begin(), out.end(), m) != out.end())
        return;
    for (Module* dep : m->imports)
        collect(dep, out);
    if (std::find(out.begin(), out.end(), m) == out.end())
        out.push_back(m);
}

} // namespace

const std::vector<std::unique_ptr<Module>>& registered_modules() {
    return registry().modules;
}

Module* module_from_handle(HINSTANCE handle) {
    if (Module* m = find_as<Module>(handle.value))
        return m;
    if (Instance* i = find_as<Instance>(handle.value))
        return i->module;
    return nullptr;
}

Module* register_module(void* dl, bool close_on_unload, UINT& error) {
    const Win16ModuleDescriptor* d = own_descriptor(dl);
    if (!d) {
        error = LOAD_ERROR_INVALID_IMAGE;
        if (close_on_unload)
            dlclose(dl);
        return nullptr;
    }
    for (const auto& m : registry().modules) {
        if (m->descriptor == d) {
            // Already known; a second dlopen reference is not needed.
            if (close_on_unload || m->dl != dl)
                dlclose(dl);
            return m.get();
        }
    }
    auto owned = std::make_unique<Module>();
    if (!owned->handle) {
        error = 0;
        return nullptr;
    }
    Module* m = owned.get();
    m->name = upper(d->name);
    m->file = object_file(dl);
    m->dl = dl;
    m->close_on_unload = close_on_unload;
    m->descriptor = d;
    registry().modules.push_back(std::move(owned));
    for (const char* import : d->imports) {
        if (!import)
            continue;
        UINT import_error = 0;
        Module* dep = find_library(import, import_error);
        if (!dep) {
            debug_output(DebugCategory::Kernel,
                         "module " + m->name + ": cannot find the library " + import);
            unregister(m);
            error = import_error ? import_error : LOAD_ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        m->imports.push_back(dep);
    }
    return m;
}

Module* find_library(const char* name, UINT& error) {
    error = LOAD_ERROR_FILE_NOT_FOUND;
    if (!name || !*name)
        return nullptr;
    if (std::strchr(name, '/'))
        return open_library_file(name, error);
    const std::string wanted = stem_of(name);
    if (Module* m = registered_by_name(wanted); m && m->descriptor->kind == WIN16_LIBRARY)
        return m;
    if (Module* m = loaded_by_linker(wanted))
        return m;
    // Beside the modules already loaded, as the libraries of one
    // installation sit in one folder.
    std::string file = "lib" + wanted + ".so";
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::vector<std::filesystem::path> dirs;
    for (const auto& m : registry().modules)
        dirs.push_back(std::filesystem::path(m->file).parent_path());
    std::error_code ec;
    dirs.push_back(std::filesystem::canonical("/proc/self/exe", ec).parent_path());
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&find_library), &self) && self.dli_fname)
        dirs.push_back(std::filesystem::path(self.dli_fname).parent_path());
    for (const auto& dir : dirs) {
        const std::filesystem::path candidate = dir / file;
        if (access(candidate.c_str(), F_OK) == 0)
            return open_library_file(candidate.string(), error);
    }
    error = LOAD_ERROR_FILE_NOT_FOUND;
    return nullptr;
}

std::vector<Module*> module_closure(Module* module) {
    std::vector<Module*> out;
    collect(module, out);
    return out;
}

UINT acquire_modules(const std::vector<Module*>& closure) {
    for (size_t i = 0; i < closure.size(); ++i) {
        Module* m = closure[i];
        ++m->usage;
        if (m->descriptor->kind != WIN16_LIBRARY || m->entry_done)
            continue;
        // Marked first: an entry that starts a program which imports this
        // library must not run the entry again.
        m->entry_done = true;
        const Win16ModuleDescriptor* d = m->descriptor;
        char empty[1] = "";
        if (d->lib_main && !d->lib_main(m->handle.get(), m->handle.value(), d->heap_size, empty)) {
            debug_output(DebugCategory::Kernel,
                         "module " + m->name + ": the library entry refused to load");
            m->entry_done = false;
            // Undo this load: the failed library and those before it.
            std::vector<Module*> done(closure.begin(), closure.begin() + long(i) + 1);
            release_modules(done);
            return LOAD_ERROR_LIBRARY_REFUSED;
        }
    }
    return 0;
}

void release_modules(const std::vector<Module*>& closure) {
    for (auto it = closure.rbegin(); it != closure.rend(); ++it) {
        Module* m = *it;
        if (--m->usage > 0)
            continue;
        run_exit(m);
        unregister(m);
    }
}

void hold_modules_for_task(Task* task, std::vector<Module*> closure, Instance* instance) {
    if (instance)
        instance->task = task;
    registry().task_refs[task] = {std::move(closure), instance};
}

void add_task_modules(Task* task, std::vector<Module*> closure) {
    registry().task_refs[task].first = std::move(closure);
}

void unregister_if_unused(Module* module) {
    if (module && module->usage == 0)
        unregister(module);
}

Module* program_module_of_task(Task* task) {
    auto it = registry().task_refs.find(task);
    return (it != registry().task_refs.end() && it->second.second) ? it->second.second->module
                                                                   : nullptr;
}

void release_task_modules(Task* task) {
    Registry& r = registry();
    auto it = r.task_refs.find(task);
    if (it == r.task_refs.end())
        return;
    std::vector<Module*> closure = std::move(it->second.first);
    Instance* instance = it->second.second;
    r.task_refs.erase(it);
    Module* program = instance ? instance->module : nullptr;
    if (instance)
        drop_instance(instance);
    if (closure.empty())
        unregister_if_unused(program); // its start failed: it counted no users
    else
        release_modules(closure);
}

HMODULE module_of(HINSTANCE handle) {
    Module* m = module_from_handle(handle);
    return m ? m->handle.get() : HMODULE();
}

std::string module_name(HINSTANCE handle) {
    Module* m = module_from_handle(handle);
    return m ? m->name : std::string();
}

Task* instance_task(HINSTANCE handle) {
    Instance* i = find_as<Instance>(handle.value);
    return i ? i->task : nullptr;
}

} // namespace win16::kernel

using namespace win16::kernel;

HINSTANCE LoadLibrary(LPCSTR name) {
    SystemLockGuard lock;
    UINT error = 0;
    Module* m = find_library(name, error);
    if (!m)
        return HINSTANCE(static_cast<uint16_t>(error));
    const std::vector<Module*> closure = module_closure(m);
    if (const UINT refused = acquire_modules(closure))
        return HINSTANCE(static_cast<uint16_t>(refused));
    ++m->library_loads;
    return m->handle.get();
}

void FreeLibrary(HINSTANCE library) {
    SystemLockGuard lock;
    Module* m = find_as<Module>(library.value);
    // Only references LoadLibrary took: freeing more would end the library
    // under the tasks that still use it.
    if (!m || m->library_loads == 0)
        return;
    --m->library_loads;
    release_modules(module_closure(m));
}

HMODULE GetModuleHandle(LPCSTR name) {
    if (!name)
        return HMODULE();
    SystemLockGuard lock;
    if (std::strchr(name, '/')) {
        std::error_code ec;
        const std::filesystem::path canonical = std::filesystem::canonical(name, ec);
        for (const auto& m : registry().modules) {
            if (!ec && m->file == canonical.string())
                return m->handle.get();
        }
        return HMODULE();
    }
    Module* m = registered_by_name(stem_of(name));
    return m ? m->handle.get() : HMODULE();
}

int GetModuleFileName(HINSTANCE module, LPSTR file_name, int size) {
    if (!file_name || size <= 0)
        return 0;
    SystemLockGuard lock;
    Module* m = module ? module_from_handle(module) : program_module_of_task(current_task());
    if (!m) {
        file_name[0] = '\0';
        return 0;
    }
    lstrcpyn(file_name, m->file.c_str(), size);
    return lstrlen(file_name);
}

int GetModuleUsage(HINSTANCE module) {
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    return m ? m->usage : 0;
}

FARPROC GetProcAddress(HINSTANCE module, LPCSTR name) {
    if (!name)
        return nullptr;
    SystemLockGuard lock;
    Module* m = module_from_handle(module);
    if (!m)
        return nullptr;
    const auto exports = m->descriptor->exports;
    if (IS_INTRESOURCE(name)) {
        const auto ordinal = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
        for (const Win16Export& e : exports) {
            if (ordinal && e.ordinal == ordinal)
                return e.proc;
        }
        return nullptr;
    }
    for (const Win16Export& e : exports) {
        if (e.name && std::strcmp(e.name, name) == 0)
            return e.proc;
    }
    for (const Win16Export& e : exports) {
        if (e.name && names_equal(e.name, name))
            return e.proc;
    }
    return nullptr;
}
