// zymplay, "MIDI Player": plays any Standard MIDI File on the output ports
// of the family's shared output sequence, through the framework library.
// It gets the framework's standard MIDI menu, its toolbar and its set-up
// dialogs, takes files from the Open dialog, from the desktop by drag and
// drop and from its command line, and shows the song's name and length.
#include "player/zymplay.h"
#include "player/zymplay_lyrics.h"

#include "framework/engine/core.h"
#include "framework/engine/loader.h"
#include "framework/engine/message_table.h"
#include "framework/engine/panic.h"
#include "framework/engine/player.h"
#include "framework/pictures/about.h"
#include "framework/ui/menu_state.h"
#include "framework/ui/setup_dialogs.h"
#include "framework/ui/standard_menu.h"
#include "framework/ui/utilities.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/module.h>
#include <win16/shell.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>
#include <win16/user_menus.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr char PLAYER_CLASS[] = "ZymPlayer";
constexpr char PLAYER_NAME[] = "MIDI Player";
constexpr WORD PLAYER_VERSION = 1000;
constexpr WORD PLAYER_SLOT = 1; // the port slot the player plays on
// The window's lines of text: the first under the toolbar, one under the
// other at this distance (scaled with the screen's density).
constexpr int FIRST_LINE = 40;
constexpr int LINE_STEP = 20;

struct Player {
    HINSTANCE instance;
    HINSTANCE core;
    AppBlock* app;
    HMENU menu;
    HACCEL keys;
    bool repeat;
    char songName[64];
    DWORD lengthMs;
    char status[128];
    char directory[260];
    char midiDir[260];
    char sysexDir[260];
    AboutState about;
    WORD panicWords[2];
};
Player g;

DllBlock* block() {
    return g.app->dllBlock;
}

// The song's length from its committed tracks: the latest event of any
// track, turned into time through the tempo changes of all of them.
DWORD song_length_ms(const DllBlock* b) {
    struct Change {
        DWORD tick;
        DWORD tempo;
    };
    std::vector<Change> tempos;
    DWORD last = 0;
    for (int k = 0; k < SEQ_MAX_PORTS; ++k) {
        const SeqTrack& t = b->seqTracks[k];
        DWORD tick = 0;
        for (DWORD i = 0; t.events && i < t.eventCount; ++i) {
            tick += t.events[i].delta;
            if (t.events[i].status == MIDIEVENT_TEMPO) {
                tempos.push_back({tick, MIDIEVENT_TEMPO_OF(t.events[i])});
            }
        }
        last = std::max(last, tick);
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const Change& a, const Change& c) { return a.tick < c.tick; });
    const double resolution = b->resolution ? b->resolution : 120;
    double us = 0;
    DWORD at = 0;
    DWORD tempo = 500000;
    for (const Change& c : tempos) {
        if (c.tick > last) {
            break;
        }
        us += (c.tick - at) * static_cast<double>(tempo) / resolution;
        at = c.tick;
        tempo = c.tempo ? c.tempo : tempo;
    }
    us += (last - at) * static_cast<double>(tempo) / resolution;
    return static_cast<DWORD>(us / 1000);
}

void song_changed(HWND hwnd) {
    const DllBlock* b = block();
    if (b->currentFile[0]) {
        char path[262];
        lstrcpyn(path, b->currentFile, sizeof path);
        GETNAME(path, "");
        lstrcpyn(g.songName, b->currentFile + lstrlen(path), sizeof g.songName);
        g.lengthMs = song_length_ms(b);
    } else {
        g.songName[0] = '\0';
        g.lengthMs = 0;
    }
    lyrics_load(b->currentFile);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The window is made tall enough for its lines (a fourth when a note is
// shown under the state line) and, under them, the words band, which
// would cover them otherwise.
void make_room(HWND hwnd) {
    const int lines = g.status[0] ? 4 : 3;
    // Half a line's room between the last line and the band.
    const int step = ZYMLOGPIXELSY(LINE_STEP);
    const int wanted = FIRST_LINE + lines * step + step / 2 + lyrics_band_height();
    RECT client;
    GetClientRect(hwnd, &client);
    if (client.bottom >= wanted) {
        return;
    }
    RECT window;
    GetWindowRect(hwnd, &window);
    MoveWindow(hwnd, window.left, window.top, window.right - window.left,
               window.bottom - window.top + wanted - client.bottom, FALSE);
}

void load(HWND hwnd, LPCSTR path) {
    PROCLOADMFF(g.app, hwnd, PLAYER_NAME, path, 1);
    song_changed(hwnd);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    SetBkMode(dc, TRANSPARENT);
    const DllBlock* b = block();
    char line[300];
    int y = FIRST_LINE;
    const int step = ZYMLOGPIXELSY(LINE_STEP);
    if (g.songName[0]) {
        wsprintf(line, "Song: %s", g.songName);
        TextOut(dc, 12, y, line, lstrlen(line));
        y += step;
        const DWORD seconds = (g.lengthMs + 500) / 1000;
        wsprintf(line, "Length: %lu:%02lu", seconds / 60, seconds % 60);
        TextOut(dc, 12, y, line, lstrlen(line));
    } else {
        // Two lines, so that the hint fits the window at any screen density.
        lstrcpy(line, "No song loaded.");
        TextOut(dc, 12, y, line, lstrlen(line));
        y += step;
        lstrcpy(line, "Choose Load MIDI File, or drop a .mid file here.");
        TextOut(dc, 12, y, line, lstrlen(line));
    }
    y += step;
    const char* state = !b->portsOpen ? "MIDI output ports closed"
                        : b->playing  ? "Playing"
                        : b->paused   ? "Paused"
                                      : "Stopped";
    wsprintf(line, "%s%s   Port: %s", state, g.repeat ? " (repeat)" : "",
             b->seqTracks[g.app->outSeqIndex].portName);
    TextOut(dc, 12, y, line, lstrlen(line));
    if (g.status[0]) {
        y += step;
        TextOut(dc, 12, y, g.status, lstrlen(g.status));
    }
    EndPaint(hwnd, &ps);
}

// The framework's dialogs run with a procedure of the program's own that
// hands every message on.
BOOL CALLBACK sequence_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return PROCSMOPDLGBOX(PLAYER_NAME, g.app->hwndMain, g.app->hwndToolbar, g.app->helpFile, dialog,
                          message, wParam, lParam, g.app, block());
}

BOOL CALLBACK thru_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return PROCSETUPTHRU(g.app, dialog, message, wParam);
}

BOOL CALLBACK slots_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    const BOOL result = PROCDS(g.app, PLAYER_NAME, PLAYER_SLOT, dialog, message, wParam);
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        MODALDLGTERM(dialog, static_cast<int16_t>(wParam), g.app);
        return 1;
    }
    return result;
}

BOOL CALLBACK panic_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    return PROCPANICDLGBOX(&g.panicWords[0], &g.panicWords[1], dialog, message, lParam, g.app);
}

BOOL CALLBACK about_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return PROCABOUT(&g.about, PLAYER_NAME, static_cast<int16_t>(PLAYER_VERSION),
                     "Standard MIDI File player", 0, g.app, dialog, message, wParam, lParam);
}

// The directories the Open dialog starts in. Every one given must exist.
// Its handlers answer their message; the dialog toolbar answers the rest.
using DialogRow = HandlerRow<BOOL (*)(HWND dialog, WPARAM wParam)>;

BOOL on_init_directories(HWND dialog, WPARAM wParam) {
    SetDlgItemText(dialog, 106, g.midiDir);
    SetDlgItemText(dialog, 107, g.sysexDir);
    // The player keeps two kinds of directory: the template's further rows
    // (labels 103 to 105, fields 108 to 110) are not shown.
    for (int id = 103; id <= 105; ++id) {
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, id + 5), SW_HIDE);
    }
    return PROCDLGBOXTOOLBAR(g.app, dialog, WM_INITDIALOG, wParam);
}

// OpenFile opens files only, so a folder is looked up as one.
bool is_folder(const char* path) {
    std::error_code unreadable;
    return std::filesystem::is_directory(path, unreadable);
}

BOOL on_directories_ok(HWND dialog, WPARAM) {
    char midi[260], sysex[260];
    GetDlgItemText(dialog, 106, midi, sizeof midi);
    GetDlgItemText(dialog, 107, sysex, sizeof sysex);
    for (const char* dir : {midi, sysex}) {
        if (dir[0] && !is_folder(dir)) {
            _DLLWRITEMSG(PLAYER_NAME, g.instance, DLLMSG_ERROR, 1048);
            return 1;
        }
    }
    lstrcpy(g.midiDir, midi);
    lstrcpy(g.sysexDir, sysex);
    if (g.midiDir[0]) {
        lstrcpy(g.directory, g.midiDir);
    }
    ACCESSINIFILE(INIOP_WRITE_DIRS, nullptr, 0, PLAYER_NAME, 0, nullptr, "MIDI", "SysEx", nullptr,
                  g.midiDir, g.sysexDir, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                  block(), nullptr);
    return MODALDLGTERM(dialog, IDOK, g.app);
}

BOOL on_directories_cancel(HWND dialog, WPARAM) {
    return MODALDLGTERM(dialog, IDCANCEL, g.app);
}

constexpr DialogRow DIRECTORIES_COMMANDS[] = {{IDOK, on_directories_ok},
                                              {IDCANCEL, on_directories_cancel}};

BOOL on_directories_command(HWND dialog, WPARAM wParam) {
    if (const DialogRow* row = find_message(DIRECTORIES_COMMANDS, wParam)) {
        return row->handler(dialog, wParam);
    }
    return PROCDLGBOXTOOLBAR(g.app, dialog, WM_COMMAND, wParam);
}

constexpr DialogRow DIRECTORIES_MESSAGES[] = {{WM_INITDIALOG, on_init_directories},
                                              {WM_COMMAND, on_directories_command}};

BOOL CALLBACK directories_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (const DialogRow* row = find_message(DIRECTORIES_MESSAGES, message)) {
        return row->handler(dialog, wParam);
    }
    return PROCDLGBOXTOOLBAR(g.app, dialog, message, wParam);
}

// The framework's set-up dialogs change what every program plays on, so
// the others keep their windows disabled meanwhile.
int run_locked(HINSTANCE from, UINT id, DLGPROC proc) {
    LOCKTHEDLL(block(), 1);
    const int result = DialogBox(from, MAKEINTRESOURCE(id), g.app->hwndMain, proc);
    LOCKTHEDLL(block(), 0);
    return result;
}

void show_information(HWND hwnd) {
    const DllBlock* b = block();
    char text[1400];
    if (!b->currentFile[0]) {
        lstrcpy(text, "No song is loaded.");
    } else {
        const DWORD seconds = (g.lengthMs + 500) / 1000;
        int ports = 0;
        for (int k = 0; k < SEQ_MAX_PORTS; ++k) {
            ports += b->seqTracks[k].events && b->seqTracks[k].eventCount ? 1 : 0;
        }
        wsprintf(text, "%s\n\nLength %lu:%02lu, %u ticks a quarter note, on %i port(s).",
                 b->currentFile, seconds / 60, seconds % 60, b->resolution, ports);
        char texts[800];
        lyrics_texts(texts, sizeof texts);
        wsprintf(text + lstrlen(text), "\n%u syllables of words.%s%s", unsigned(lyrics_syllables()),
                 texts[0] ? "\n\nText events:\n" : "", texts);
    }
    MessageBox(hwnd, text, "Song Information", MB_OK | MB_ICONINFORMATION);
}

// Each command handler says whether the window shows something new
// afterwards (its state line): those are repainted.
bool on_exit(HWND hwnd) {
    PostMessage(hwnd, WM_CLOSE, 0, 0);
    return false;
}

bool on_load_file(HWND hwnd) {
    char filter[] = "MIDI Files (*.mid)|*.mid|All Files (*.*)|*.*|";
    char file[260] = "";
    char title[64] = "";
    WORD owner = 0;
    if (UTFILEOPEN(&owner, filter, file, title, "mid", g.directory, hwnd, hwnd)) {
        load(hwnd, file);
    }
    return false;
}

bool on_play_pause(HWND) {
    PROCESSTOGGLEPLAY(g.app);
    return true;
}

bool on_play(HWND) {
    if (!block()->playing) {
        PROCESSTOGGLEPLAY(g.app);
    }
    return true;
}

bool on_pause(HWND) {
    if (block()->playing) {
        PROCESSTOGGLEPLAY(g.app);
    }
    return true;
}

bool on_rewind(HWND) {
    PROCESSREWIND(g.app);
    return true;
}

bool on_thru(HWND) {
    PROCESSTOGGLETHRU(block(), g.app->hwndToolbar);
    return true;
}

bool on_local(HWND) {
    PROCESSTOGGLELOCAL(block(), g.app->hwndToolbar);
    return true;
}

bool on_panic(HWND) {
    DialogBox(g.core, MAKEINTRESOURCE(PANIC_DIALOG), g.app->hwndActive, panic_proc);
    return true;
}

bool on_refresh_synth(HWND) {
    WORD progress = 0;
    RESETPORTS(g.app, RESET_SILENCE, HWND{}, &progress);
    return true;
}

bool on_sequence_ports(HWND) {
    run_locked(g.core, SEQUENCE_DIALOG, sequence_proc);
    return true;
}

bool on_midi_thru(HWND) {
    run_locked(g.core, THRU_DIALOG, thru_proc);
    return true;
}

bool on_slots(HWND hwnd) {
    DialogBox(g.instance, MAKEINTRESOURCE(PLAYER_SLOTS_DIALOG), hwnd, slots_proc);
    return true;
}

bool on_directories(HWND hwnd) {
    DialogBox(g.core, MAKEINTRESOURCE(DIRECTORIES_DIALOG), hwnd, directories_proc);
    return false;
}

bool on_information(HWND hwnd) {
    show_information(hwnd);
    return false;
}

bool on_repeat(HWND) {
    g.repeat = !g.repeat;
    CheckMenuItem(g.menu, IDM_PLAYER_REPEAT, MF_BYCOMMAND | (g.repeat ? MF_CHECKED : MF_UNCHECKED));
    return true;
}

bool on_help(HWND hwnd) {
    WinHelp(hwnd, g.app->helpFile, HELP_INDEX, 0);
    return false;
}

bool on_help_search(HWND hwnd) {
    WinHelp(hwnd, g.app->helpFile, HELP_PARTIALKEY, reinterpret_cast<DWORD_PTR>(""));
    return false;
}

bool on_help_on_help(HWND hwnd) {
    WinHelp(hwnd, g.app->helpFile, HELP_HELPONHELP, 0);
    return false;
}

bool on_about(HWND hwnd) {
    DialogBoxParam(g.core,
                   MAKEINTRESOURCE(block()->logPixelsX <= 96 ? ABOUT_DIALOG : ABOUT_DIALOG_LARGE),
                   hwnd, about_proc, 1);
    return true;
}

// Rows by command number.
using CommandRow = HandlerRow<bool (*)(HWND hwnd)>;

constexpr CommandRow PLAYER_COMMANDS[] = {
    {IDM_EXIT, on_exit},
    {IDM_LOADMIDIFILE, on_load_file},
    {IDM_PLAYPAUSE, on_play_pause},
    {IDM_PLAY, on_play},
    {IDM_PAUSE, on_pause},
    {IDM_REWIND, on_rewind},
    {IDM_PLAYER_STOP, on_rewind},
    {IDM_THRU, on_thru},
    {IDM_LOCAL, on_local},
    {IDM_PANIC, on_panic},
    {IDM_REFRESHSYNTH, on_refresh_synth},
    {IDM_SEQOUTPORTS, on_sequence_ports},
    {IDM_MIDITHRU, on_midi_thru},
    {IDM_PLAYER_SLOTS, on_slots},
    {IDM_PLAYER_DIRECTORIES, on_directories},
    {IDM_PLAYER_INFO, on_information},
    {IDM_PLAYER_REPEAT, on_repeat},
    {IDM_PLAYER_HELP, on_help},
    {IDM_PLAYER_HELP_SEARCH, on_help_search},
    {IDM_PLAYER_HELP_ON_HELP, on_help_on_help},
    {IDM_PLAYER_ABOUT, on_about},
};

LRESULT on_command(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const CommandRow* row = find_message(PLAYER_COMMANDS, wParam);
    if (!row) {
        return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
    }
    if (row->handler(hwnd)) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
}

LRESULT on_init_menu(HWND, WPARAM, LPARAM) {
    PROCESSINITMENU(g.app, block()->currentFile[0] ? 1 : 0, 0);
    return 0;
}

LRESULT on_activate_app(HWND, WPARAM wParam, LPARAM) {
    PROCACTMSG(g.app, wParam);
    return 0;
}

LRESULT on_song_done(HWND hwnd, WPARAM, LPARAM) {
    if (g.repeat) {
        MFFPLAY(block(), hwnd, 0, 0);
    }
    UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, g.app);
    InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
}

LRESULT on_drop_files(HWND hwnd, WPARAM wParam, LPARAM) {
    PROCDROPFILES(HDROP{static_cast<uint16_t>(wParam)}, g.app, hwnd, PLAYER_NAME);
    song_changed(hwnd);
    return 0;
}

// The program's menu as a popup where the pointer is.
LRESULT on_right_button_up(HWND hwnd, WPARAM, LPARAM lParam) {
    POINT p = win16::crack_point(lParam);
    ClientToScreen(hwnd, &p);
    SendMessage(hwnd, WM_INITMENU, static_cast<WPARAM>(static_cast<WORD>(g.menu)), 0);
    TrackPopupMenu(g.menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr);
    return 0;
}

LRESULT on_size(HWND, WPARAM wParam, LPARAM lParam) {
    if (g.app->hwndToolbar) {
        SendMessage(g.app->hwndToolbar, WM_SIZE, wParam, lParam);
    }
    return 0;
}

LRESULT on_paint(HWND hwnd, WPARAM, LPARAM) {
    paint(hwnd);
    return 0;
}

LRESULT on_close(HWND hwnd, WPARAM, LPARAM) {
    DestroyWindow(hwnd);
    return 0;
}

LRESULT on_destroy(HWND hwnd, WPARAM, LPARAM) {
    WinHelp(hwnd, g.app->helpFile, HELP_QUIT, 0);
    TERMDLL(hwnd, g.app->hwndToolbar);
    PostQuitMessage(0);
    return 0;
}

constexpr MessageRow PLAYER_MESSAGES[] = {
    {WM_COMMAND, on_command},     {WM_INITMENU, on_init_menu},   {WM_ACTIVATEAPP, on_activate_app},
    {ZYM_SONGDONE, on_song_done}, {WM_DROPFILES, on_drop_files}, {WM_RBUTTONUP, on_right_button_up},
    {WM_SIZE, on_size},           {WM_PAINT, on_paint},          {WM_CLOSE, on_close},
    {WM_DESTROY, on_destroy},
};

// The framework's registered message, broadcast to every program.
LRESULT on_broadcast(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (wParam == REGMSG_SEQCHANGED) {
        GETAPPOUTSEQ(g.app, PLAYER_SLOT, PLAYER_NAME);
        UPDATEMENUANDTOOLBAR(UMT_TRANSPORT, 0, g.app);
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (wParam == REGMSG_LOCK) {
        EnableWindow(g.app->hwndActive, win16::crack_flag(lParam));
    }
    return 0;
}

LRESULT CALLBACK player_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Before the AppBlock exists and after it has gone the window only
    // gets the system's answers.
    if (!g.app) {
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    if (message == block()->registeredMessage && message) {
        return on_broadcast(hwnd, wParam, lParam);
    }
    if (const MessageRow* row = find_message(PLAYER_MESSAGES, message)) {
        return row->handler(hwnd, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void read_directories() {
    ACCESSINIFILE(INIOP_READ_DIRS, nullptr, 0, PLAYER_NAME, 0, nullptr, "MIDI", "SysEx", nullptr,
                  g.midiDir, g.sysexDir, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                  block(), nullptr);
    lstrcpy(g.directory, g.midiDir);
}

// The command line names at most one file; quotes around it are dropped.
void file_from(LPSTR cmd_line, char* path, int size) {
    while (*cmd_line == ' ') {
        ++cmd_line;
    }
    lstrcpyn(path, cmd_line, size);
    int n = lstrlen(path);
    while (n > 0 && path[n - 1] == ' ') {
        path[--n] = '\0';
    }
    if (n >= 2 && path[0] == '"' && path[n - 1] == '"') {
        std::memmove(path, path + 1, static_cast<size_t>(n - 2));
        path[n - 2] = '\0';
    }
}

int PASCAL player_main(HINSTANCE instance, HINSTANCE, LPSTR cmd_line, int show) {
    if (GETDLLVER(DLL_VERSION, PLAYER_NAME) != DLL_VERSION) {
        return 0;
    }
    g = {};
    g.instance = instance;
    g.core = GetModuleHandle("ZYMCORE");
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(AppBlock));
    g.app = memory ? static_cast<AppBlock*>(GlobalLock(memory)) : nullptr;
    if (!g.app) {
        return 0;
    }
    g.app->dllBlock = GETDLLBLOCKADDR();
    WAITFORDLLSTOINIT(g.app->dllBlock);
    if (!block()->initOk || block()->locked) {
        // A wait cut short by the end of the session is no failure to tell.
        MSG quit;
        if (!PeekMessage(&quit, HWND{}, WM_QUIT, WM_QUIT, PM_NOREMOVE | PM_NOYIELD)) {
            MessageBox(HWND{},
                       block()->locked ? "Another MIDI program is busy; try again shortly."
                                       : "The MIDI framework could not start.",
                       PLAYER_NAME, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
        }
        g.app = nullptr;
        GlobalUnlock(memory);
        GlobalFree(memory);
        return 0;
    }
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = player_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(g.core, MAKEINTRESOURCE(ZYM_ICON));
    wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
    wc.hbrBackground = HBRUSH{static_cast<uint16_t>(COLOR_WINDOW + 1)};
    wc.lpszClassName = PLAYER_CLASS;
    RegisterClass(&wc);
    HWND hwnd =
        CreateWindow(PLAYER_CLASS, PLAYER_NAME, WS_OVERLAPPEDWINDOW, 40, 40, ZYMLOGPIXELSX(520),
                     ZYMLOGPIXELSY(200), HWND{}, HMENU{}, instance, nullptr);
    if (!hwnd) {
        TERMDLL(HWND{}, HWND{});
        return 0;
    }
    g.app->flags = APPFLAG_TRANSPORT | APPFLAG_THRU_INPUT;
    g.app->hwndMain = hwnd;
    g.app->hwndActive = hwnd;
    g.menu = LoadMenu(instance, MAKEINTRESOURCE(PLAYER_MENU));
    g.app->hMenu = g.menu;
    g.keys = LoadAccelerators(instance, MAKEINTRESOURCE(PLAYER_KEYS));
    GetModuleFileName(instance, g.app->programDir, sizeof g.app->programDir);
    lstrcpy(g.app->helpFile, g.app->programDir);
    NEWEXT(g.app->helpFile, ".Hlp");
    if (INITEDITOR(g.app, PLAYER_SLOT, PLAYER_NAME) == 1030) {
        lstrcpy(g.status, "No MIDI input devices: MIDI Thru is not available.");
    }
    // The menu INITEDITOR completed is the window's menu bar, the toolbar
    // under it; the window's destruction takes the menu with it.
    SetMenu(hwnd, g.menu);
    SETUPAPPTOOLBAR(instance, g.app);
    read_directories();
    DragAcceptFiles(hwnd, TRUE);
    lyrics_start(instance, hwnd, block());
    make_room(hwnd);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);

    char path[260];
    file_from(cmd_line, path, sizeof path);
    if (path[0]) {
        load(hwnd, path);
    }

    MSG msg;
    while (GetMessage(&msg, HWND{}, 0, 0)) {
        if (!TranslateAccelerator(hwnd, g.keys, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // A loop ended from outside (the session closing) leaves the window:
    // it goes, with its menu, and tells the framework, while the AppBlock is
    // still there.
    if (IsWindow(hwnd)) {
        DestroyWindow(hwnd);
    }
    g.app = nullptr;
    GlobalUnlock(memory);
    GlobalFree(memory);
    return msg.wParam;
}

const char* const IMPORTS[] = {"ZYMCORE"};

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .imports = IMPORTS, .win_main = player_main);
