// KERNEL: global memory, tasks, modules, resources, files, profiles, string
// formatting and the debug output.
//
// The calls have C++ linkage: their handle types are C++ classes, and
// modules reach one another through direct calls and export tables, never
// through C symbol names.
//
// Handles of this header (HGLOBAL, HINSTANCE, HMODULE, HTASK, HRSRC) share one
// handle space, so a handle of one kind is never mistaken for a live object
// of another. Instance and module handles are always above 31: LoadLibrary
// and WinExec return the Win16 error codes (below 32) in the same value.
#pragma once

#include <win16/module.h>
#include <win16/resource.h>
#include <win16/types.h>

#include <cstdarg>
#include <cstdint>
#include <string_view>
#include <type_traits>

// ---------------------------------------------------------------------------
// Global memory. Blocks never move while they are locked, and a moveable
// block moves only when GlobalReAlloc grows it past its storage while it is
// unlocked, so a pointer from GlobalLock stays valid for the block's life.
// Blocks a task allocates without GMEM_DDESHARE are freed when the task ends.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// Results of GlobalFlags.
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

// A size of 0 gives a discarded moveable block (GlobalLock returns null) or,
// without GMEM_MOVEABLE, fails.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Same handle on success, 0 on failure. With GMEM_MODIFY only the
// GMEM_DISCARDABLE flag changes.
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL block);
// Non-zero while the block stays locked.
BOOL GlobalUnlock(HGLOBAL block);
// 0 on success, the handle itself when it names no live block.
HGLOBAL GlobalFree(HGLOBAL block);
DWORD GlobalSize(HGLOBAL block);
UINT GlobalFlags(HGLOBAL block);
// The live block that contains pointer (anywhere inside it), 0 for a
// pointer into a freed block or into memory that is no global block. (Win16
// takes a selector; here a far pointer is a native pointer, so the pointer
// itself is passed.)
HGLOBAL GlobalHandle(const void* pointer);
// Segments do not exist here; kept for code that unlocks its data segment.
void UnlockSegment(UINT segment);

// ---------------------------------------------------------------------------
// Tasks.
// Lets every other ready task run before it returns.
BOOL Yield();
HTASK GetCurrentTask();
BOOL IsTask(HTASK task);
// Records the size of the current task's message queue (1..120 entries);
// FALSE for a size outside that range.
BOOL SetMessageQueue(int size);
// Shows text to the user when a hook for it exists (the windowing layer
// installs one), writes it to standard error and ends the process.
[[noreturn]] void FatalAppExit(UINT action, LPCSTR message);

// The time of day in whole seconds since 1970, as the C library's time()
// gives it; on the session's virtual clock, the session's own seconds
// instead, so that what the time of day decides repeats from run to run.
DWORD time_of_day_seconds();

// Function instances are plain function pointers here.
template <typename Proc> inline Proc MakeProcInstance(Proc proc, HINSTANCE) {
    return proc;
}
template <typename Proc> inline void FreeProcInstance(Proc) {}

// ---------------------------------------------------------------------------
// Modules.
//
// A module is named by its module name ("ZYMCORE", case-insensitive, with or
// without an extension such as ".DLL") or by a path. Usage count: one for
// every task that uses the module (its program imports it, directly or
// through another library) and one for every LoadLibrary not yet freed; for
// a program module the number of its running instances.
// Why LoadLibrary or WinExec started nothing: the result stands where the
// handle would, below HINSTANCE_ERROR.
#define HINSTANCE_ERROR 32
#define LOAD_ERROR_OUT_OF_MEMORY 0
#define LOAD_ERROR_FILE_NOT_FOUND 2
#define LOAD_ERROR_PATH_NOT_FOUND 3
#define LOAD_ERROR_ACCESS_DENIED 5
#define LOAD_ERROR_INVALID_IMAGE 11
#define LOAD_ERROR_LIBRARY_REFUSED 20

// The library's instance handle, or an error code below 32: 2 file not
// found, 11 not a valid module, 20 the library's entry refused the load.
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE library);
HMODULE GetModuleHandle(LPCSTR name);
// Full native path of the module's file; truncated to size - 1 characters.
// Returns the length copied, 0 for an unknown module.
int GetModuleFileName(HINSTANCE module, LPSTR file_name, int size);
int GetModuleUsage(HINSTANCE module);
// name is an export's name, or MAKEINTRESOURCE(ordinal).
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
// Starts a program image file (built with add_win16_program IMAGE). The
// command line is the image's path, then, after a blank, the program's
// command line; a path with blanks is written in double quotes. Never goes
// through a shell. Returns the new instance handle (above 31) or an error:
// 0 out of memory, 2 file not found, 3 path not found, 5 access denied (the
// file may be changed by other users), 11 not a valid program image, 20 a
// library it imports refused to load.
UINT WinExec(LPCSTR cmd_line, UINT show);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// ---------------------------------------------------------------------------
// Resources.
//
// Integer resource types. RT_STRING and friends convert both to the integer
// a resource entry is declared with (WIN16_RESOURCE(RT_MENU, 1, ...)) and to
// the LPCSTR that FindResource takes.
namespace win16 {
struct IntResource {
    uint16_t id;
    constexpr operator uint16_t() const { return id; }
    operator LPCSTR() const { return MAKEINTRESOURCE(id); }
};
} // namespace win16
inline constexpr win16::IntResource RT_CURSOR{1};
inline constexpr win16::IntResource RT_BITMAP{2};
inline constexpr win16::IntResource RT_ICON{3};
inline constexpr win16::IntResource RT_MENU{4};
inline constexpr win16::IntResource RT_DIALOG{5};
inline constexpr win16::IntResource RT_STRING{6};
inline constexpr win16::IntResource RT_FONTDIR{7};
inline constexpr win16::IntResource RT_FONT{8};
inline constexpr win16::IntResource RT_ACCELERATOR{9};
inline constexpr win16::IntResource RT_RCDATA{10};
inline constexpr win16::IntResource RT_GROUP_CURSOR{12};
inline constexpr win16::IntResource RT_GROUP_ICON{14};

// A module's string table: one or more arrays of (id, text), each declared
// as one RT_STRING entry with WIN16_STRINGTABLE. LoadString searches every
// table of the module; the first entry with the id wins.
//
//     static const Win16String kStrings[] = {{1028, "No MIDI output devices"}, ...};
//     WIN16_STRINGTABLE(kStrings);
struct Win16String {
    uint16_t id;
    const char* text;
};
#define WIN16_STRINGTABLE(table) WIN16_RESOURCE(RT_STRING, 0, (table), sizeof(table))

// name and type are strings (matched case-insensitively; "#123" stands for
// the integer 123) or MAKEINTRESOURCE values. 0 when absent.
HRSRC FindResource(HINSTANCE module, LPCSTR name, LPCSTR type);
// A global block holding a copy of the resource's bytes, shared by every
// LoadResource of the same resource until the matching FreeResource calls.
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
void* LockResource(HGLOBAL resource);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);
// FALSE when the resource was released, TRUE when the handle names none.
BOOL FreeResource(HGLOBAL resource);
// Copies the string (truncated to size - 1 characters, always terminated
// when size > 0) and returns its length; 0 when the module has no such
// string.
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);

// ---------------------------------------------------------------------------
// Files. HFILE values are small non-negative numbers of the platform's own
// file table; HFILE_ERROR (-1) reports a failure.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

#define READ 0
#define WRITE 1
#define READ_WRITE 2

// Native paths are longer than Win16's 128 characters.
#define OFS_MAXPATHNAME 260

struct OFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT
        nErrCode; // DOS error: 2 not found, 3 path not found, 4 too many open, 5 denied, 32 sharing
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
};
using LPOFSTRUCT = OFSTRUCT*;

// Opens, creates, deletes or tests a file and fills the OFSTRUCT with its
// full path; OF_REOPEN takes the path from the OFSTRUCT. A name without a
// directory that is not in the current directory is looked for in the
// Windows directory; a last path component that differs only in case from
// an existing file's name finds that file. OF_EXIST and OF_DELETE return a
// non-negative value on success and leave no file open.
HFILE OpenFile(LPCSTR name, LPOFSTRUCT info, UINT style);
HFILE _lopen(LPCSTR path, int mode);
// attribute: 0 normal, 1 read-only (others are ignored).
HFILE _lcreat(LPCSTR path, int attribute);
// Bytes read, or HFILE_ERROR as UINT (0xFFFF) on failure.
UINT _lread(HFILE file, void* buffer, UINT count);
LONG _hread(HFILE file, void* buffer, LONG count);
// Bytes written, or HFILE_ERROR; a count of 0 cuts the file at the current
// position, as Win16 does.
UINT _lwrite(HFILE file, const void* buffer, UINT count);
LONG _hwrite(HFILE file, const void* buffer, LONG count);
// origin 0 from the start, 1 from the current position, 2 from the end.
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// ---------------------------------------------------------------------------
// Profiles (INI files). A file name without a directory lives in the
// Windows directory. Sections and keys are case-insensitive, the first of
// duplicate sections and keys wins, ';' starts a comment only at the start of
// a line, values are trimmed, and LF, CRLF and CR all end lines. Writing
// keeps every other line of the file as it was and replaces the file in one
// step (a crash leaves the old or the new file). A section, key or value
// containing a line break is refused (FALSE), as it would change the file's
// structure.
// key null: the keys of the section, each terminated, the list ended by a
// second terminator; section null: the section names likewise. Returns the
// characters copied without the final terminator.
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                            int size, LPCSTR file);
// The value's leading decimal digits ("42A" gives 42, "A42" gives 0); the
// default when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int default_value, LPCSTR file);
// value null removes the key; key null removes the whole section.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int default_value);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);

// ---------------------------------------------------------------------------
// Strings and formatting.
//
// wvsprintf takes its arguments as a va_list: the C++ form of Win16's
// pointer to the argument list, so a variadic exported function
// (f(LPCSTR format, ...)) hands its va_start'ed list on. In that form every
// integer argument is read as a 32-bit int (WORD, UINT, int, LONG and DWORD
// all arrive so), %s reads a const char*; pass 64-bit values cast to LONG.
// wsprintf is a variadic template that knows its argument types: it never
// reads past the arguments given (a missing one formats as nothing) and
// takes integers of any width.
//
// Conversions: %d %i (16-bit signed) %u (16-bit unsigned) %x %X (16-bit hex)
// %c, %ld %li %lu %lx %lX (32-bit), %s (null shows "(null)"), %%, with the
// flags '-' (left-justify) '0' (zero padding) '#' (0x prefix), a width and,
// for %s, a precision. Any other character after '%' is copied. At most
// 1024 bytes are stored, the terminator included; the result is the number
// of characters stored without it.
namespace win16 {
struct FormatArg {
    enum class Kind : uint8_t { Integer, String };
    Kind kind;
    int64_t integer;
    const char* string;

    template <typename T> static FormatArg from(T value) {
        if constexpr (std::is_convertible_v<T, const char*>) {
            return {Kind::String, 0, static_cast<const char*>(value)};
        } else if constexpr (std::is_enum_v<T>) {
            return {Kind::Integer, static_cast<int64_t>(value), nullptr};
        } else if constexpr (std::is_integral_v<T>) {
            return {Kind::Integer, static_cast<int64_t>(value), nullptr};
        } else if constexpr (requires { static_cast<uint16_t>(value); }) {
            return {Kind::Integer, static_cast<uint16_t>(value), nullptr}; // handles
        } else {
            static_assert(std::is_integral_v<T>, "wsprintf takes integers, handles and strings");
            return {};
        }
    }
};
int format_args(char* out, const char* format, const FormatArg* args, int count);
} // namespace win16

int wvsprintf(LPSTR out, LPCSTR format, va_list args);

template <typename... Args> inline int wsprintf(LPSTR out, LPCSTR format, Args... args) {
    const win16::FormatArg list[sizeof...(Args) + 1] = {win16::FormatArg::from(args)...,
                                                        win16::FormatArg{}};
    return win16::format_args(out, format, list, static_cast<int>(sizeof...(Args)));
}

LPSTR lstrcpy(LPSTR destination, LPCSTR source);
// Copies at most size - 1 characters and always terminates (size > 0).
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size);
LPSTR lstrcat(LPSTR destination, LPCSTR source);
int lstrlen(LPCSTR text); // 0 for null
// Ordered as a dictionary: letters compare without case first, and where
// only case differs the lower-case letter comes first. Windows-1252.
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
// Convert in place (Windows-1252) and return the string. A value below
// 0x10000 is a single character in the low byte and comes back converted.
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
// To the platform's debug sink: standard error when ZYM_DEBUG is set, and
// the test harness's capture when it listens.
void OutputDebugString(LPCSTR text);
