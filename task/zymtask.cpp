// The host task: a hidden window and a message queue that live from the
// first client's start to the last client's end, so that the framework's
// MIDI handles, its sync clock's timer and its hidden MIDI window belong to
// a task that outlives every client. Clients ask it, by message, to open
// and close the output ports and to switch thru; it ends when the library
// asks it to.
//
// Module ZYMTEMP, description "ZYMTASK.exe". It calls six operations of the
// framework library and nothing else; they are looked up by name when the
// task starts, as a loader binds a program's imports.
#include "shared/records.h"

#include <win16/kernel.h>
#include <win16/module.h>
#include <win16/user.h>

namespace {

#define TASK_CLASS "ZymTask"

struct Imports {
    WORD (*initDll)(HWND);
    void (*termDll)(HWND, HWND);
    DWORD (*taskOpenOut)();
    DWORD (*taskCloseOut)();
    DWORD (*taskToggleThru)();
    void (*colorLudBackground)();
};

// How often the host looks whether the clients have gone, once the
// session ends.
constexpr UINT CLIENT_CHECK_MS = 10;

// The task's data: set up in WinMain, never by static initialisers.
Imports g_imports;
HWND g_hwnd;
HINSTANCE g_core;
bool g_terminated;

bool bind_imports() {
    HINSTANCE core = HINSTANCE(GetModuleHandle("ZYMCORE"));
    if (!core) {
        return false;
    }
    g_core = core;
    struct Row {
        const char* name;
        FARPROC* slot;
    };
    FARPROC procs[6] = {};
    const Row rows[] = {
        {"INITDLL", &procs[0]},        {"TERMDLL", &procs[1]},
        {"TASKOPENOUT", &procs[2]},    {"TASKCLOSEOUT", &procs[3]},
        {"TASKTOGGLETHRU", &procs[4]}, {"COLORLUDBACKGROUND", &procs[5]},
    };
    for (const Row& row : rows) {
        *row.slot = GetProcAddress(core, row.name);
        if (!*row.slot) {
            return false;
        }
    }
    g_imports.initDll = win16::proc_as<WORD (*)(HWND)>(procs[0]);
    g_imports.termDll = win16::proc_as<void (*)(HWND, HWND)>(procs[1]);
    g_imports.taskOpenOut = win16::proc_as<DWORD (*)()>(procs[2]);
    g_imports.taskCloseOut = win16::proc_as<DWORD (*)()>(procs[3]);
    g_imports.taskToggleThru = win16::proc_as<DWORD (*)()>(procs[4]);
    g_imports.colorLudBackground = win16::proc_as<void (*)()>(procs[5]);
    return true;
}

LRESULT on_destroy(HWND) {
    PostQuitMessage(0);
    return 0;
}

LRESULT on_syscolorchange(HWND) {
    g_imports.colorLudBackground();
    return 0;
}

LRESULT on_openout(HWND) {
    return static_cast<LRESULT>(g_imports.taskOpenOut());
}

LRESULT on_closeout(HWND) {
    return static_cast<LRESULT>(g_imports.taskCloseOut());
}

LRESULT on_togglethru(HWND) {
    return static_cast<LRESULT>(g_imports.taskToggleThru());
}

// The last client has gone: the library shuts the MIDI side down inside
// this task, then the task ends.
LRESULT on_terminate(HWND hwnd) {
    g_terminated = true;
    g_imports.termDll(HWND(), HWND());
    DestroyWindow(hwnd);
    return 0;
}

struct MessageRow {
    UINT message;
    LRESULT (*handler)(HWND);
};

constexpr MessageRow kMessages[] = {
    {WM_DESTROY, on_destroy},
    {WM_SYSCOLORCHANGE, on_syscolorchange},
    {TASKMSG_OPENOUT, on_openout},
    {TASKMSG_CLOSEOUT, on_closeout},
    {TASKMSG_TOGGLETHRU, on_togglethru},
    {TASKMSG_TERMINATE, on_terminate},
};

LRESULT task_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const MessageRow& row : kMessages) {
        if (row.message == message) {
            return row.handler(hwnd);
        }
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The session ended (the loop got its quit from outside) before the last
// client asked the library to end: the library ends here all the same, once
// the clients have gone, so that the music is silenced, the ports closed
// and the configuration saved. A client that still asks meanwhile
// (TASKMSG_TERMINATE) gets its answer in the loop below.
void finish_with_session() {
    const UINT timer = SetTimer(HWND(), 0, CLIENT_CHECK_MS, nullptr);
    MSG msg;
    while (!g_terminated && GetModuleUsage(g_core) > 1) {
        if (GetMessage(&msg, HWND(), 0, 0) && msg.hwnd) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    if (timer) {
        KillTimer(HWND(), timer);
    }
    if (!g_terminated) {
        g_terminated = true;
        g_imports.termDll(HWND(), HWND());
        if (IsWindow(g_hwnd)) {
            DestroyWindow(g_hwnd);
        }
    }
}

int task_main(HINSTANCE instance, HINSTANCE previous, LPSTR, int) {
    // One host task per session: a copy in another process serves that
    // process's framework and is none of this one's business, so only an
    // earlier instance of this session counts. Instances of one session
    // share this module's data, so a second copy leaves it alone.
    if (previous && GetModuleUsage(previous) > 0) {
        return 0;
    }
    g_hwnd = HWND();
    g_imports = {};
    g_core = HINSTANCE();
    g_terminated = false;
    if (!bind_imports()) {
        return 0;
    }
    SetMessageQueue(64);

    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = task_proc;
    wc.hInstance = instance;
    wc.lpszClassName = TASK_CLASS;
    if (!RegisterClass(&wc)) {
        return 0;
    }
    g_hwnd = CreateWindow(TASK_CLASS, TASK_CLASS, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, HWND(), HMENU(), instance, nullptr);
    if (!g_hwnd) {
        return 0;
    }
    if (!g_imports.initDll(g_hwnd)) {
        return 0;
    }
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const WPARAM code = msg.wParam;
    if (!g_terminated) {
        finish_with_session();
    }
    return code;
}

const char* const kImports[] = {"ZYMCORE"};

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .imports = kImports, .win_main = task_main);
