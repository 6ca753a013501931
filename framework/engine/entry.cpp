// The library's life: its entry at first load, the interface version check,
// INITDLL in the host task, the clients' wait for it, TERMDLL at each
// client's end, the exit routine, the lock and the small memory accessors.
#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"
#include "framework/engine/pictures_calls.h"
#include "framework/engine/player.h"
#include "framework/engine/player_imports.h"
#include "ports/zymport.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>

CoreLibrary g_core;

namespace {

#define CORE_CAPTION "ZYM MIDI"

constexpr UINT IDS_NO_OUTPUT = 1028;
constexpr UINT IDS_CANNOT_OPEN_PORTS = 1054;
constexpr UINT IDS_NO_WINDOW = 1074;
constexpr UINT IDS_NO_FANFARE = 1082;
constexpr UINT IDS_NO_SYNC = 1090;

constexpr const char* NOT_CONFIGURED = "Not Configured";

// How often a waiting client looks whether the host task still lives.
constexpr UINT HOST_CHECK_MS = 100;

// Clients waiting in WAITFORDLLSTOINIT, woken when INITDLL finishes.
constexpr int MAX_WAITING = 16;
HTASK g_waiting[MAX_WAITING];

void wake_waiting_clients() {
    for (HTASK& task : g_waiting) {
        if (task) {
            PostAppMessage(task, WM_NULL, 0, 0);
            task = HTASK();
        }
    }
}

WORD finish_init(DllBlock* block, UINT error) {
    if (error) {
        core_error_box(CORE_CAPTION, error);
    }
    block->initDone = 1;
    wake_waiting_clients();
    return block->initOk;
}

void temp_box(LPCSTR text) {
    _TEMPMSGBOX("%s", text);
}

void version_box(LPCSTR text, LPCSTR caption) {
    MessageBox(HWND(), text, caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// The host task's end runs when the last client asks for it, but that
// client may yield once more before it has gone (a box, a message sent to
// another task): the host then waits for it, so that the full shutdown runs
// and the configuration is saved, instead of ending with the client still
// counted.
void wait_for_ending_client(DllBlock* block) {
    if (!block->hwndTask || GetWindowTask(block->hwndTask) != GetCurrentTask()) {
        return;
    }
    const UINT timer = SetTimer(HWND(), 0, HOST_CHECK_MS, nullptr);
    MSG msg;
    while (GetModuleUsage(g_core.instance) > 1 && g_core.endingClient &&
           IsTask(g_core.endingClient)) {
        if (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
            if (msg.hwnd || (msg.message != WM_TIMER && msg.message != WM_NULL)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            continue;
        }
        WaitMessage();
    }
    if (timer) {
        KillTimer(HWND(), timer);
    }
    g_core.endingClient = HTASK();
}

bool host_alive() {
    return g_core.hostInstance && GetModuleUsage(g_core.hostInstance) > 0;
}

} // namespace

int core_error_box(LPCSTR caption, UINT id) {
    return _DLLWRITEMSG(caption, g_core.instance, DLLMSG_ERROR, id);
}

int zymcore_lib_main(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR) {
    if (heapSize != 0) {
        UnlockSegment(dataSegment);
    }
    g_core = {};
    for (HTASK& task : g_waiting) {
        task = HTASK();
    }
    g_core.instance = instance;
    zym_register_toolbar_class(instance);

    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(DllBlock));
    DllBlock* block = handle ? static_cast<DllBlock*>(GlobalLock(handle)) : nullptr;
    if (!block) {
        if (handle) {
            GlobalFree(handle);
        }
        return 0;
    }
    g_core.block = block;
    zym_register_controls(instance);
    block->registeredMessage =
        static_cast<WORD>(RegisterWindowMessage(ZYM_REGISTERED_MESSAGE_NAME));
    if (!block->registeredMessage) {
        FREEGLOBALRAM(block);
        g_core.block = nullptr;
        return 0;
    }

    // The host program runs from the user's private runtime directory, in a
    // file this load has just created: nobody else can have put code there.
    char why[2 * CORE_PATH_SIZE + 200];
    if (write_host_image(instance, g_core.taskExePath, why, sizeof why)) {
        char command[CORE_PATH_SIZE + 2];
        wsprintf(command, "\"%s\"", g_core.taskExePath);
        const UINT started = WinExec(command, SW_HIDE);
        if (started >= HINSTANCE_ERROR) {
            g_core.hostInstance = HINSTANCE(static_cast<uint16_t>(started));
            return 1;
        }
        remove_host_image(g_core.taskExePath);
    }
    if (why[0]) {
        _TEMPMSGBOX("ZYMTASK Failed\n\n%s", why);
    } else {
        temp_box("ZYMTASK Failed");
    }
    zym_unregister_controls(instance);
    FREEGLOBALRAM(block);
    g_core.block = nullptr;
    return 0;
}

int zymcore_wep(int) {
    zym_unregister_controls(g_core.instance);
    FREEGLOBALRAM(g_core.block);
    g_core.block = nullptr;
    remove_host_image(g_core.taskExePath);
    g_core.taskExePath[0] = '\0';
    return 1;
}

extern "C" {

WORD GETDLLVER(WORD requested, LPCSTR application) {
    char low[8], high[8], asked[8];
    WTOV(DLL_VERSION, low);
    WTOV(DLL_VERSION, high);
    WTOV(static_cast<int16_t>(requested), asked);
    char text[1024];
    if (requested != DLL_VERSION) {
        char path[CORE_PATH_SIZE];
        GetModuleFileName(g_core.instance, path, sizeof path);
        wsprintf(text,
                 "Invalid ZYMCORE.DLL loaded in memory.\n\n%s is compatible with versions %s "
                 "through %s, but %s has requested version %s.\n\nBe sure that you have only one "
                 "copy of ZYMCORE.DLL and ZYMPORT.DLL and that they are in the Quavix Systems "
                 "directory (normally C:\\QUAVIX).",
                 path, low, high, application, asked);
        MessageBeep(static_cast<UINT>(-1));
        version_box(text, application);
        return 0;
    }
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000) {
        wsprintf(text, "ZYMCORE.DLL ver--req: %s   lo: %s   hi: %s", asked, low, high);
        version_box(text, application);
    }
    return DLL_VERSION;
}

WORD INITDLL(HWND hwndTask) {
    DllBlock* block = g_core.block;
    block->hwndTask = hwndTask;
    block->dllVersion = DLL_VERSION;
    block->hInstance = g_core.instance;

    HWND active = GetActiveWindow();
    HDC dc = GetDC(active);
    g_core.logPixelsX = static_cast<WORD>(GetDeviceCaps(dc, LOGPIXELSX));
    g_core.logPixelsY = static_cast<WORD>(GetDeviceCaps(dc, LOGPIXELSY));
    block->logPixelsX = g_core.logPixelsX;
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    block->numColors = bits >= 32 ? 0xFFFFFFFFu : (DWORD{1} << bits);
    ReleaseDC(active, dc);

    if (!GETBITMAPFROMRESOURCE(g_core.instance, ZYM_ABOUT_PICTURE_ID, &block->hAboutDib,
                               &block->hAboutPalette)) {
        version_box("Cannot load Brammel pictures--corrupt ZYMCORE.DLL?", CORE_CAPTION);
        block->initDone = 1;
        wake_waiting_clients();
        return 0;
    }
    COLORLUDBACKGROUND();
    for (WORD i = 0; i < SYS_COLOR_COUNT; ++i) {
        g_core.sysColorIndices[i] = i;
    }
    block->initOk = 1;

    WNDCLASS wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = ZYMMIDIPROC;
    wc.hInstance = g_core.instance;
    wc.lpszClassName = ZYM_HIDDEN_CLASS;
    if (!RegisterClass(&wc)) {
        return finish_init(block, IDS_NO_WINDOW);
    }
    block->hwndMidi =
        CreateWindow(ZYM_HIDDEN_CLASS, ZYM_HIDDEN_CLASS, WS_DISABLED, CW_USEDEFAULT, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, HWND(), HMENU(), g_core.instance, nullptr);
    if (!block->hwndMidi) {
        return finish_init(block, IDS_NO_WINDOW);
    }

    block->outputDeviceCount = static_cast<WORD>(midiOutGetNumDevs());
    if (block->outputDeviceCount == 0) {
        return finish_init(block, IDS_NO_OUTPUT);
    }
    block->midiOutPresent = 1;
    MIDIOUTCAPS caps{};
    if (midiOutGetDevCaps(MIDI_MAPPER, &caps, sizeof caps) == MMSYSERR_NOERROR) {
        ++block->outputDeviceCount;
        block->mapperPresent = 1;
    }
    if (block->outputDeviceCount > SEQ_MAX_PORTS) {
        block->outputDeviceCount = SEQ_MAX_PORTS;
    }
    for (WORD i = 0; i < block->outputDeviceCount; ++i) {
        const bool mapper = i == block->outputDeviceCount - 1 && block->mapperPresent;
        char name[MAXPNAMELEN];
        g_core.outputDeviceIds[i] =
            static_cast<WORD>(GETPORTNAME(mapper ? WORD(MIDI_MAPPER) : i, name, 1));
    }
    block->inputDeviceCount = static_cast<WORD>(midiInGetNumDevs());

    if (OPENSYNC(&block->hSync, block->hwndMidi, SYNCMODE_INTERNAL, configured_clock_period())) {
        return finish_init(block, IDS_NO_SYNC);
    }
    if (!LOADFANFARE(block)) {
        return finish_init(block, IDS_NO_FANFARE);
    }

    wsprintf(block->outputSequence, "%04i", static_cast<int16_t>(g_core.outputDeviceIds[0]));
    ACCESSINIFILE(INIOP_READ_GLOBAL, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, block,
                  nullptr);
    g_core.settingsLoaded = true;
    APPLYOUTPUTSEQUENCE(block);
    if (!block->portsOpen) {
        lstrcpy(block->outputSequence, NOT_CONFIGURED);
        lstrcpy(g_core.sequenceStarted, NOT_CONFIGURED);
        APPLYOUTPUTSEQUENCE(block);
    }
    if (!block->portsOpen) {
        return finish_init(block, IDS_CANNOT_OPEN_PORTS);
    }
    block->localOn = 1;
    PROCESSTOGGLELOCAL(block, HWND());
    return finish_init(block, 0);
}

void WAITFORDLLSTOINIT(DllBlock* block) {
    if (block->initDone) {
        return;
    }
    for (HTASK& slot : g_waiting) {
        if (!slot) {
            slot = GetCurrentTask();
            break;
        }
    }
    // The host task may end, or never start, before INITDLL has run: a
    // timer brings the wait back now and then to look, so that the client
    // then sees initOk 0 instead of waiting for ever.
    const UINT timer = SetTimer(HWND(), 0, HOST_CHECK_MS, nullptr);
    MSG msg;
    while (!block->initDone) {
        if (PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The session ends: the client stops waiting, and its own
                // loop gets the quit.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (msg.hwnd || (msg.message != WM_TIMER && msg.message != WM_NULL)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            continue;
        }
        if (!host_alive()) {
            break;
        }
        WaitMessage();
    }
    if (timer) {
        KillTimer(HWND(), timer);
    }
    for (HTASK& slot : g_waiting) {
        if (slot == GetCurrentTask()) {
            slot = HTASK();
        }
    }
}

void TERMDLL(HWND hwndClient, HWND hwndToolbar) {
    DllBlock* block = g_core.block;
    // The song the ending client started ends with it (silenced), even
    // while other programs keep the framework running.
    if (hwndClient && block->playNotifyWindow == hwndClient) {
        if (block->playing) {
            MFFPAUSE(block);
        }
        block->playNotifyWindow = HWND();
    }
    if (!hwndClient) {
        wait_for_ending_client(block);
    }
    const int usage = GetModuleUsage(g_core.instance);
    if (usage > 2) {
        return;
    }
    if (usage == 2) {
        g_core.endingClient = GetCurrentTask();
        PostMessage(block->hwndTask, TASKMSG_TERMINATE, 0, 0);
        return;
    }
    if (block->thruOn) {
        PROCESSTOGGLETHRU(block, hwndToolbar);
    }
    // Whatever still plays (a song or the fanfare) is silenced before the
    // ports close: a note left on would sound on until the synthesizer is
    // reset.
    mff_stop_all(block);
    block->playing = 0;
    if (block->hAboutPalette) {
        DeleteObject(block->hAboutPalette);
        block->hAboutPalette = HPALETTE();
    }
    if (block->portsOpen) {
        CLOSEOUTPORTS(block);
    }
    if (block->hSync) {
        CLOSESYNC(&block->hSync);
    }
    if (block->midiOutPresent && g_core.settingsLoaded) {
        ACCESSINIFILE(INIOP_WRITE_GLOBAL, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, block, nullptr);
    }
    FREEGLOBALRAM(block->fanfareEvents);
    block->fanfareEvents = nullptr;
    if (block->hwndMidi) {
        DestroyWindow(block->hwndMidi);
        block->hwndMidi = HWND();
    }
    UnregisterClass(ZYM_HIDDEN_CLASS, g_core.instance);
    for (WORD i = 0; i < block->outputDeviceCount; ++i) {
        FREEGLOBALRAM(block->seqTracks[i].events);
        block->seqTracks[i].events = nullptr;
        block->seqTracks[i].eventCount = 0;
    }
}

DllBlock* GETDLLBLOCKADDR() {
    return g_core.block;
}

LRESULT LOCKTHEDLL(DllBlock* block, WORD lock) {
    block->locked = lock;
    return SendMessage(HWND_BROADCAST, block->registeredMessage, REGMSG_LOCK, lock ? 0 : 1);
}

void FREEGLOBALRAM(void* pointer) {
    if (!pointer) {
        return;
    }
    HGLOBAL handle = GlobalHandle(pointer);
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

HGLOBAL UTFREERAM(void* pointer) {
    if (!pointer) {
        return HGLOBAL();
    }
    HGLOBAL handle = GlobalHandle(pointer);
    GlobalUnlock(handle);
    return GlobalFree(handle);
}

} // extern "C"
