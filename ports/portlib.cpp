// The library's entry and exit, its two hidden window classes, its memory
// blocks and its module descriptor.
#include "ports/port_internal.h"

#include <win16/kernel.h>
#include <win16/module.h>
#include <win16/user.h>

#include <cstring>

const char* const PORT_OUT_CLASS = "hiddenMidiOutWindow";
const char* const PORT_IN_CLASS = "hiddenMidiInWindow";

// Library data, set up by the entry routine (never by static initialisers,
// so that each session starts clean).
static HINSTANCE g_instance;
MidiOutRecord* g_openOutputs;
MidiInRecord* g_openInputs;

static void register_hidden_class(const char* className, WNDPROC proc) {
    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hInstance = g_instance;
    wc.lpszClassName = className;
    RegisterClass(&wc);
}

extern "C" int LIBMAIN(HINSTANCE hInstance, WORD, WORD, LPSTR) {
    g_instance = hInstance;
    g_openOutputs = nullptr;
    g_openInputs = nullptr;
    // The library works without its windows (sysex output needs them), so a
    // failed registration does not fail the load.
    register_hidden_class(PORT_IN_CLASS, MIDIINPROC);
    register_hidden_class(PORT_OUT_CLASS, MIDIOUTPROC);
    return 1;
}

extern "C" int WEP(int) {
    UnregisterClass(PORT_IN_CLASS, g_instance);
    UnregisterClass(PORT_OUT_CLASS, g_instance);
    return 1;
}

// The window exists so that work which must not run at interrupt time (a
// long message to the device) runs later in the task that opened the port.
HWND port_create_hidden_window(const char* className) {
    return CreateWindow(className, className, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, HWND{}, HMENU{}, g_instance, nullptr);
}

// ---- memory ----------------------------------------------------------------

void* port_alloc(UINT flags, DWORD size) {
    HGLOBAL handle = GlobalAlloc(flags, size);
    if (!handle) {
        return nullptr;
    }
    void* block = GlobalLock(handle);
    if (!block) {
        GlobalFree(handle);
    }
    return block;
}

void* port_realloc(void* block, DWORD oldSize, DWORD size) {
    void* grown = port_alloc(PORTMEM_LIST, size);
    if (!grown) {
        return nullptr;
    }
    std::memcpy(grown, block, oldSize < size ? oldSize : size);
    FREEGLOBALMEM(block);
    return grown;
}

bool port_block_alive(const void* block) {
    return GlobalHandle(block) != 0;
}

extern "C" void FREEGLOBALMEM(LPVOID block) {
    if (!block) {
        return;
    }
    HGLOBAL handle = GlobalHandle(block);
    if (!handle) {
        return;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// ---- module ------------------------------------------------------------------

static const Win16Export kExports[] = {
    WIN16_EXPORT(WEP, 1),
    WIN16_EXPORT(FREEGLOBALMEM, 2),
    WIN16_EXPORT(MIDIOUTPROC, 3),
    WIN16_EXPORT(MIDIINPROC, 4),

    WIN16_EXPORT(OPENMIDIOUT, 10),
    WIN16_EXPORT(CLOSEMIDIOUT, 11),
    WIN16_EXPORT(MIDIOUT, 12),
    WIN16_EXPORT(FLUSHMIDIOUT, 13),
    WIN16_EXPORT(RESETMIDIOUT, 14),
    WIN16_EXPORT(SETMIDIOUTFILTERS, 15),
    WIN16_EXPORT(GETMIDIOUTFILTERS, 16),
    WIN16_EXPORT(MIDIOUTCALLBACK, 17),

    WIN16_EXPORT(OPENMIDIIN, 20),
    WIN16_EXPORT(CLOSEMIDIIN, 21),
    WIN16_EXPORT(STARTMIDIIN, 22),
    WIN16_EXPORT(STOPMIDIIN, 23),
    WIN16_EXPORT(MIDIIN, 24),
    WIN16_EXPORT(SETMIDIINFILTERS, 25),
    WIN16_EXPORT(GETMIDIINFILTERS, 26),
    WIN16_EXPORT(MIDIINCALLBACK, 27),

    WIN16_EXPORT(OPENSYNC, 30),
    WIN16_EXPORT(CLOSESYNC, 31),
    WIN16_EXPORT(STARTSYNC, 32),
    WIN16_EXPORT(STOPSYNC, 33),
    WIN16_EXPORT(PAUSESYNC, 34),
    WIN16_EXPORT(RESTARTSYNC, 35),
    WIN16_EXPORT(SETTEMPO, 36),
    WIN16_EXPORT(GETTEMPO, 37),
    WIN16_EXPORT(SETRESOLUTION, 38),
    WIN16_EXPORT(GETRESOLUTION, 39),
    WIN16_EXPORT(SYNCTIMER, 40),
};

WIN16_MODULE(.kind = WIN16_LIBRARY, .exports = kExports, .lib_main = LIBMAIN, .wep = WEP);
