// The module descriptor: what a library or program tells the kernel about
// itself.
//
// Every module (a library built with add_win16_library, a program built with
// add_win16_program, with or without IMAGE) defines exactly one descriptor
// with WIN16_MODULE in one of its sources. The kernel looks the descriptor up
// by name in the module's own shared object (and checks that the symbol it
// found lives in that object), so no static initialiser runs and a module
// needs no registration code: the descriptor is constant data.
//
//     static const char* const kImports[] = {"ZYMPORT"};
//     static const Win16Export kExports[] = {
//         WIN16_EXPORT(GETDLLVER, 2),
//         WIN16_EXPORT(INITDLL, 3),
//     };
//     WIN16_MODULE(.kind = WIN16_LIBRARY,
//                  .imports = kImports,
//                  .exports = kExports,
//                  .lib_main = LibMain,
//                  .wep = WEP);
//
// Give the entry, exit and WinMain functions internal linkage (static or an
// unnamed namespace); the module helpers also bind each shared module's
// references to its own functions, so that two modules' LibMain never mix.
//
// The fields after WIN16_MODULE are designated initialisers and must come in
// the order they are declared below; any may be left out. A program sets
// .kind = WIN16_PROGRAM and .win_main.
//
// Imports name the library modules this module calls (they are linked as
// ordinary shared libraries, so calls between modules are direct). The kernel
// registers them when the importing module loads, runs each library's entry
// once at its first load (dependencies before the modules that import them)
// and counts the importing task as one of its users.
#pragma once

#include <win16/resource.h>
#include <win16/types.h>

#include <span>

// The library entry: called once, at the library's first load, in the task
// that loads it. instance is the library's instance (= module) handle,
// data_segment carries the same value, heap_size the descriptor's heap_size
// and cmd_line an empty string. A result of 0 fails the load.
using LIBMAINPROC = int (*)(HINSTANCE instance, WORD data_segment, WORD heap_size, LPSTR cmd_line);
// The exit routine: called once, when the last user of the library has gone
// (the last task using it ended, or the last FreeLibrary).
using WEPPROC = int (*)(int exit_kind);
#define WEP_FREE_DLL 0
#define WEP_SYSTEM_EXIT 1
// A program's main function, run in the program's task.
using WINMAINPROC = int (*)(HINSTANCE instance, HINSTANCE prev_instance, LPSTR cmd_line, int show);

struct Win16Export {
    const char* name; // exported name, as GetProcAddress is asked for it
    uint16_t ordinal; // 0 when exported by name only
    FARPROC proc;
};

// Function pointers of any signature travel as FARPROC; the detour through
// void (*)() is the cast the language blesses for that.
namespace win16 {
template <typename Fn> inline FARPROC to_farproc(Fn* fn) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}
// The caller's view of a GetProcAddress result: proc_as<int (*)(WORD)>(p).
template <typename Fn> inline Fn proc_as(FARPROC proc) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}
} // namespace win16

#define WIN16_EXPORT(fn, ordinal)                                                                  \
    Win16Export {                                                                                  \
#fn, (ordinal), win16::to_farproc(&fn)                                                     \
    }
#define WIN16_EXPORT_AS(name, fn, ordinal)                                                         \
    Win16Export {                                                                                  \
        (name), (ordinal), win16::to_farproc(&fn)                                                  \
    }

enum Win16ModuleKind : uint16_t {
    WIN16_LIBRARY = 1,
    WIN16_PROGRAM = 2,
};

inline constexpr uint32_t WIN16_MODULE_MAGIC = 0x36314E57; // "WN16"
inline constexpr uint32_t WIN16_MODULE_ABI = 2;

struct Win16ModuleDescriptor {
    uint32_t magic = 0;
    uint32_t abi = 0;
    const char* name = nullptr; // module name, upper case: "ZYMCORE", "YULECAL"
    const Win16ResourceEntry* resources_begin = nullptr;
    const Win16ResourceEntry* resources_end = nullptr;
    Win16ModuleKind kind = WIN16_LIBRARY;
    std::span<const char* const> imports = {};
    std::span<const Win16Export> exports = {};
    LIBMAINPROC lib_main = nullptr; // libraries: entry at first load (may be null)
    WEPPROC wep = nullptr;          // libraries: exit at last unload (may be null)
    WINMAINPROC win_main = nullptr; // programs
    WORD heap_size = 0;             // handed to lib_main
    // Programs that run one copy at a time. Another process of the user
    // running the program makes a new process of it end at once with 0,
    // before any library it imports is loaded: so its libraries start
    // nothing and show nothing. (Within one process the program still sees
    // its previous instance in WinMain, as Windows programs do.)
    bool single_instance = false;
};

// Every module defines the function win16_module_descriptor() that returns
// its descriptor. A function rather than a variable of that name: the
// program and its libraries each define one, and same-named variables in
// several shared objects are an error to the address sanitizer, same-named
// functions are not. The descriptor itself has internal linkage and is
// constant data.
#define WIN16_MODULE_SYMBOL "win16_module_descriptor"
using WIN16DESCRIPTORPROC = const Win16ModuleDescriptor* (*)();

#define WIN16_MODULE(...)                                                                          \
    static const Win16ModuleDescriptor win16_module_descriptor_data = {                            \
        .magic = WIN16_MODULE_MAGIC,                                                               \
        .abi = WIN16_MODULE_ABI,                                                                   \
        .name = WIN16_MODULE_NAME,                                                                 \
        .resources_begin = __start_win16_resources,                                                \
        .resources_end = __stop_win16_resources,                                                   \
        __VA_ARGS__};                                                                              \
    extern "C" const Win16ModuleDescriptor* win16_module_descriptor();                             \
    extern "C" __attribute__((visibility("default"), used)) const Win16ModuleDescriptor*           \
    win16_module_descriptor() {                                                                    \
        return &win16_module_descriptor_data;                                                      \
    }                                                                                              \
    static_assert(true, "")
