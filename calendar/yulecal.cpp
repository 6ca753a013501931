// YULECAL, the calendar program: its entry and start-up, the calendar
// window's two dispatch tables, the day grid's handlers, carol playback and
// album play, the menu's commands and colour scheme, and the welcome
// dialog.
#include "calendar/calendar_ids.h"
#include "calendar/day_cursors.h"
#include "calendar/day_grid.h"
#include "calendar/singalong.h"

#include "carol_counts.h"
#include "framework/engine/core.h"
#include "framework/engine/message_table.h"
#include "framework/engine/mff.h"
#include "framework/engine/panic.h"
#include "framework/engine/player.h"
#include "framework/pictures/about.h"
#include "framework/pictures/pictures.h"
#include "framework/ui/ctl3d.h"
#include "framework/ui/setup_dialogs.h"
#include "framework/ui/utilities.h"
#include "shared/records.h"

#include <win16/gdi.h>
#include <win16/kernel.h>
#include <win16/message_params.h>
#include <win16/module.h>
#include <win16/user.h>
#include <win16/user_dialogs.h>
#include <win16/user_menus.h>

namespace {

// The framework interface this program is written against.
constexpr WORD ZYM_INTERFACE_VERSION = 29;
#define APP_NAME "Yuledays"
// Help and picture files are named after this, whatever the program file
// is called.
#define PROGRAM_FILE "YULECAL.EXE"
#define APP_INI_SECTION "Yuledays"
#define APP_INI_PORT_KEY "PortSeq"

constexpr UINT WELCOME_TIMER = 7;
constexpr UINT WELCOME_TIMER_MS = 20000;
constexpr COLORREF DARK_RED = 0x000080;
constexpr COLORREF DARK_GREEN = 0x008000;
constexpr COLORREF WHITE = 0xFFFFFF;
constexpr int16_t ABOUT_VERSION = 2200; // shown as 2.2
#define ABOUT_TITLE "1995 General MIDI Yuledays"
constexpr WORD SYSTEM_COLOR_COUNT = 21;

// The desktop in red, green and white: system colours 0..20, 0x00BBGGRR.
const COLORREF ChristmasColorTable[SYSTEM_COLOR_COUNT] = {
    0x000080, // scroll bar: dark red
    0x000000, // desktop background: black
    0x000080, // active caption: dark red
    0xC0C0C0, // inactive caption: light grey
    0x008000, // menu background: dark green
    0xFFFFFF, // window background: white
    0x000000, // window frame: black
    0xFFFFFF, // menu text: white
    0x000080, // window text: dark red
    0xFFFFFF, // caption text: white
    0x000080, // active border: dark red
    0xC0C0C0, // inactive border: light grey
    0xC0C0C0, // application workspace: light grey
    0x000080, // highlight: dark red
    0xFFFFFF, // highlighted text: white
    0x008000, // button face: dark green
    0x404040, // button shadow: dark grey
    0xC0C0C0, // grey text: light grey
    0xFFFFFF, // button text: white
    0xFFFFFF, // inactive caption text: white
    0xFFFFFF, // button highlight: white
};

// ---- program state ----------------------------------------------------------

// Everything the program keeps between messages, in one record that starts
// afresh with every run: a program image stays loaded between the runs of
// one session, and its statics with it.
struct Calendar {
    HINSTANCE instance;
    AppBlock* app;
    int16_t screenWidth;
    int16_t screenHeight;
    HGLOBAL picture;
    HPALETTE picturePalette;
    HMENU popupMenu;
    HMENU carolPortMenu;
    int16_t albumMode = 1;
    int16_t verseBase;
    MidiEvent* carolData;
    char verseText[VERSE_BUFFER];
    char verseRest[VERSE_BUFFER];
    char caption[CAPTION_BUFFER];
    HBRUSH welcomeRed;
    HBRUSH welcomeGreen;
    int16_t christmasColors;
    AboutState about;
    WORD panicWords[2];
    // The carol port as ZYMMIDI.INI had it, and whether the user has chosen
    // one since: a stored port beyond this run's sequence (a device missing
    // for one run) plays on the first and is written back as it was.
    WORD storedPort;
    bool portChosen;
};
Calendar g;

DllBlock* dll() {
    return g.app->dllBlock;
}

// ---- carols -------------------------------------------------------------------

void PlayCarol(WORD id, DWORD count) {
    if (!LOADMFFRESOURCE(MFF_RESOURCE_REF(id, g.instance), count, &g.carolData)) {
        _TEMPMSGBOX("Error");
        return;
    }
    INITTEMPMFFVARS(g.app);
    // With no ports in the sequence outSeqIndex is still 0, the first of
    // the ten tracks that always exist.
    const WORD position = g.app->outSeqIndex < SEQ_MAX_PORTS ? g.app->outSeqIndex : 0;
    SeqTrack& track = dll()->seqTracks[position];
    track.pendingEvents = g.carolData;
    track.pendingCount = count;
    dll()->resolution = CAROL_RESOLUTION;
    PROCGOODMFF(g.app);
    MFFPLAY(dll(), g.app->hwndMain, 0, 0);
    sing_along_carol(g.instance, id);
}

void PlayRandomCarol() {
    const int16_t i = GETRANDOMSUBSCRIPT(CAROL_COUNT);
    PlayCarol(WORD(CAROL_FIRST_ID + i), DWORD(CarolEventCounts[i]));
}

void RebuildCarolPortMenu() {
    CREATEOUTPORTMENU(dll(), &g.carolPortMenu, g.app->hMenu, CMD_CAROL_PORT_MENU,
                      CMD_FIRST_CAROL_PORT, g.app->outSeqIndex);
}

void SetChristmasColors(bool on);

// ---- message handlers ---------------------------------------------------------

// Ends the program at once through the system, releasing nothing.
[[noreturn]] void FatalError(LPCSTR text) {
    wsprintf(g.app->errorText, "Fatal error -- %s -- terminating", text);
    FatalAppExit(0, g.app->errorText);
}

// The pointer position of a mouse message, in screen coordinates: x in the
// low word, y in the high word, both signed, relative to the window.
POINT screen_point_of(HWND window, LPARAM lParam) {
    POINT point = win16::crack_point(lParam);
    ClientToScreen(window, &point);
    return point;
}

int16_t DayFromPoint(HWND window, LPARAM lParam) {
    const POINT point = screen_point_of(window, lParam);
    return day_from_screen_point(point.x, point.y, g.screenWidth, g.screenHeight);
}

void draw_focus_frame(HWND window);

LRESULT on_paint(HWND window, UINT, WPARAM, LPARAM) {
    PAINTDIB(window, g.picture, g.picturePalette, PAINTDIB_STRETCHED, g.screenWidth,
             g.screenHeight);
    draw_focus_frame(window);
    return 0;
}

LRESULT on_mouse_move(HWND window, UINT, WPARAM, LPARAM lParam) {
    show_day_cursor(DayFromPoint(window, lParam));
    return 0;
}

// The day cursor stays: the class cursor is never put back.
LRESULT on_set_cursor(HWND, UINT, WPARAM, LPARAM) {
    return 1;
}

// ---- keyboard access to the days -----------------------------------------------

// The day the arrow keys are on, from day 1; its frame shows from the first
// arrow key on, so that a mouse user never sees it.
int16_t g_focus_day = 0;
bool g_focus_shown = false;

RECT focus_cell() {
    const DayCell cell = day_cell_of(g_focus_day, g.screenWidth, g.screenHeight);
    RECT r = {cell.left, cell.top, cell.right, cell.bottom};
    return r;
}

// A white and a black band inside the cell, so that the frame shows on any
// part of the picture.
void draw_focus_frame(HWND window) {
    if (!g_focus_shown)
        return;
    HDC dc = GetDC(window);
    RECT r = focus_cell();
    for (COLORREF color : {WHITE, COLORREF(0)}) {
        HBRUSH brush = CreateSolidBrush(color);
        for (int i = 0; i < 2; ++i) {
            InflateRect(&r, -1, -1);
            FrameRect(dc, &r, brush);
        }
        DeleteObject(brush);
    }
    ReleaseDC(window, dc);
}

void open_day(HWND window, int16_t index);

LRESULT on_key_down(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int16_t next = g_focus_day;
    switch (wParam) {
    case VK_LEFT:
        next = g_focus_day > 0 ? int16_t(g_focus_day - 1) : g_focus_day;
        break;
    case VK_RIGHT:
        next = g_focus_day < DAY_COUNT - 1 ? int16_t(g_focus_day + 1) : g_focus_day;
        break;
    case VK_UP:
        next = g_focus_day >= GRID_COLUMNS ? int16_t(g_focus_day - GRID_COLUMNS) : g_focus_day;
        break;
    case VK_DOWN:
        next = g_focus_day + GRID_COLUMNS < DAY_COUNT ? int16_t(g_focus_day + GRID_COLUMNS)
                                                      : g_focus_day;
        break;
    case VK_RETURN:
    case VK_SPACE:
        // Before any arrow key there is no frame to say which day would
        // open: the key shows it first.
        if (g_focus_shown) {
            MSG typed;
            PeekMessage(&typed, window, WM_CHAR, WM_CHAR, PM_REMOVE); // the key's character
            open_day(window, g_focus_day);
            return 0;
        }
        break;
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
    RECT old = focus_cell();
    InvalidateRect(window, &old, FALSE);
    g_focus_day = next;
    g_focus_shown = true;
    RECT now = focus_cell();
    InvalidateRect(window, &now, FALSE);
    return 0;
}

LRESULT on_open_day(HWND window, UINT, WPARAM, LPARAM lParam) {
    // A point off the screen measured at start-up (the display changed
    // since) opens nothing and changes nothing.
    const int16_t index = DayFromPoint(window, lParam);
    if (index == NO_DAY)
        return 0;
    // The arrow keys go on from the day clicked.
    if (g_focus_shown && index != g_focus_day) {
        RECT old = focus_cell();
        InvalidateRect(window, &old, FALSE);
        g_focus_day = index;
        RECT now = focus_cell();
        InvalidateRect(window, &now, FALSE);
    }
    g_focus_day = index;
    open_day(window, index);
    return 0;
}

// A day's verse and carol, as a click or Enter opens it.
void open_day(HWND window, int16_t index) {
    g.albumMode = 0;
    load_day_verse(g.instance, g.verseBase, index, g.verseText, g.verseRest);
    if (dll()->portsOpen)
        PlayCarol(WORD(CAROL_FIRST_ID + index), DWORD(CarolEventCounts[index]));
    format_day_caption(index, g.caption);
    MessageBox(window, g.verseText, g.caption, MB_OK);
}

LRESULT on_popup_menu(HWND window, UINT, WPARAM, LPARAM lParam) {
    const POINT point = screen_point_of(window, lParam);
    TrackPopupMenu(g.popupMenu, 0, point.x, point.y, 0, window, nullptr);
    return 0;
}

LRESULT on_init_menu(HWND, UINT, WPARAM, LPARAM) {
    forget_day_cursor();
    const UINT enable = dll()->portsOpen ? MF_ENABLED : MF_GRAYED;
    for (WORD id : {CMD_PANIC, CMD_CAROL_PORT_MENU, CMD_SEQUENCE_PORTS, CMD_PLAY_ALBUM})
        EnableMenuItem(g.app->hMenu, id, MF_BYCOMMAND | enable);
    CheckMenuItem(g.app->hMenu, CMD_PLAY_ALBUM, MF_BYCOMMAND | (g.albumMode ? MF_CHECKED : 0));
    CheckMenuItem(g.app->hMenu, CMD_CHRISTMAS_COLORS,
                  MF_BYCOMMAND | (g.christmasColors ? MF_CHECKED : 0));
    CheckMenuItem(g.app->hMenu, CMD_SING_ALONG, MF_BYCOMMAND | (sing_along_on() ? MF_CHECKED : 0));
    return 0;
}

LRESULT on_song_done(HWND, UINT, WPARAM, LPARAM) {
    if (g.albumMode)
        PlayRandomCarol();
    return 1;
}

// WM_CLOSE, WM_QUERYENDSESSION and the Exit command. A Windows shut-down
// only gets its yes: nothing is handed back and nothing written.
LRESULT on_close(HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_QUERYENDSESSION)
        return 1;
    TERMDLL(g.app->hwndMain, g.app->hwndToolbar);
    DestroyWindow(g.app->hwndMain);
    return 0;
}

LRESULT on_destroy(HWND window, UINT, WPARAM, LPARAM) {
    // The desktop gets its own colours back.
    if (g.christmasColors)
        SetChristmasColors(false);
    WinHelp(window, g.app->helpFile, HELP_QUIT, 0);
    PostQuitMessage(0);
    return 0;
}

LRESULT on_play_album(HWND, UINT, WPARAM, LPARAM) {
    g.albumMode = 1;
    PlayRandomCarol();
    return 1;
}

LRESULT on_carol_port(HWND, UINT, WPARAM wParam, LPARAM) {
    const WORD k = WORD(wParam - CMD_FIRST_CAROL_PORT);
    if (k == g.app->outSeqIndex)
        return 1;
    MFFPAUSE(dll());
    CheckMenuItem(g.app->hMenu, CMD_FIRST_CAROL_PORT + g.app->outSeqIndex,
                  MF_BYCOMMAND | MF_UNCHECKED);
    g.app->outSeqIndex = k;
    g.portChosen = true;
    CheckMenuItem(g.app->hMenu, CMD_FIRST_CAROL_PORT + k, MF_BYCOMMAND | MF_CHECKED);
    g.albumMode = 0;
    return 1;
}

LRESULT on_help(HWND, UINT, WPARAM wParam, LPARAM) {
    static const char EMPTY_KEY[] = "";
    switch (wParam) {
    case CMD_HELP_CONTENTS:
        WinHelp(g.app->hwndMain, g.app->helpFile, HELP_INDEX, 0);
        break;
    case CMD_HELP_SEARCH:
        WinHelp(g.app->hwndMain, g.app->helpFile, HELP_PARTIALKEY,
                reinterpret_cast<uintptr_t>(EMPTY_KEY));
        break;
    case CMD_HELP_ON_HELP:
        WinHelp(g.app->hwndMain, nullptr, HELP_HELPONHELP, 0);
        break;
    }
    return 0;
}

void SetChristmasColors(bool on) {
    if (on) {
        SAVESYSCOLORS();
        RESETSYSCOLORS(ChristmasColorTable);
    } else {
        RESETSYSCOLORS(nullptr);
    }
    CTL3DCOLORCHANGE();
}

LRESULT on_christmas_colors(HWND, UINT, WPARAM, LPARAM) {
    g.christmasColors = !g.christmasColors;
    SetChristmasColors(g.christmasColors);
    return 1;
}

// While they are on, the Christmas colours hold only while the calendar is
// the active program.
LRESULT on_activate_app(HWND, UINT, WPARAM wParam, LPARAM) {
    if (g.christmasColors)
        SetChristmasColors(wParam != 0);
    return 0;
}

BOOL CALLBACK sequence_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return PROCSMOPDLGBOX(APP_NAME, g.app->hwndMain, g.app->hwndToolbar, g.app->helpFile, dialog,
                          message, wParam, lParam, g.app, dll());
}

LRESULT on_sequence_ports(HWND, UINT, WPARAM, LPARAM) {
    LOCKTHEDLL(dll(), 1);
    DialogBox(dll()->hInstance, MAKEINTRESOURCE(SEQUENCE_DIALOG), g.app->hwndMain, sequence_proc);
    // The sequence may have changed: its first port carries the carols.
    g.albumMode = 0;
    g.app->outSeqIndex = 0;
    g.portChosen = true;
    RebuildCarolPortMenu();
    LOCKTHEDLL(dll(), 0);
    return 0;
}

BOOL CALLBACK panic_proc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    return BOOL(
        PROCPANICDLGBOX(&g.panicWords[0], &g.panicWords[1], dialog, message, lParam, g.app));
}

LRESULT on_panic(HWND, UINT, WPARAM, LPARAM) {
    CursorDay = NO_CURSOR_DAY;
    g.albumMode = 0;
    DialogBox(dll()->hInstance, MAKEINTRESOURCE(PANIC_DIALOG), g.app->hwndActive, panic_proc);
    return 0;
}

BOOL CALLBACK about_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return PROCABOUT(&g.about, APP_NAME, ABOUT_VERSION, ABOUT_TITLE, 0, g.app, dialog, message,
                     wParam, lParam);
}

LRESULT on_about(HWND, UINT, WPARAM, LPARAM) {
    const UINT dialog = dll()->logPixelsX <= 96 ? ABOUT_DIALOG : ABOUT_DIALOG_LARGE;
    // Creation value 1: opened by the user.
    if (DialogBoxParam(dll()->hInstance, MAKEINTRESOURCE(dialog), g.app->hwndMain, about_proc, 1) ==
        -1)
        FatalError("cannot load About screen");
    g.albumMode = 0;
    return 0;
}

// The calendar's handlers take the message too: one handler answers
// several (on_help its three commands, on_close Exit and the end of the
// session).
using Row = HandlerRow<LRESULT (*)(HWND, UINT, WPARAM, LPARAM)>;

// Searched from the first row, as the menu lists them.
const Row CommandTable[] = {
    {CMD_EXIT, on_close},
    {CMD_SEQUENCE_PORTS, on_sequence_ports},
    {CMD_HELP_CONTENTS, on_help},
    {CMD_HELP_SEARCH, on_help},
    {CMD_HELP_ON_HELP, on_help},
    {CMD_ABOUT, on_about},
    {CMD_PANIC, on_panic},
    {CMD_PLAY_ALBUM, on_play_album},
    {CMD_CHRISTMAS_COLORS, on_christmas_colors},
    {CMD_SING_ALONG, on_sing_along},
};

LRESULT on_command(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (wParam >= CMD_FIRST_CAROL_PORT && wParam <= CMD_LAST_CAROL_PORT)
        return on_carol_port(window, message, wParam, lParam);
    if (const Row* row = find_message(CommandTable, wParam))
        return row->handler(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// The framework's registered message, sent to every top-level window.
LRESULT on_broadcast(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    if (wParam == REGMSG_LOCK)
        EnableWindow(g.app->hwndActive, win16::crack_flag(lParam));
    else if (wParam == REGMSG_SEQCHANGED)
        GETAPPOUTSEQ(g.app, 0, nullptr);
    return 1;
}

// Searched from the first row; the first match wins.
const Row MessageTable[] = {
    {WM_INITMENU, on_init_menu},
    {WM_COMMAND, on_command},
    {WM_PAINT, on_paint},
    {WM_CLOSE, on_close},
    {WM_QUERYENDSESSION, on_close},
    {WM_LBUTTONDOWN, on_open_day},
    {WM_RBUTTONDOWN, on_popup_menu},
    {WM_DESTROY, on_destroy},
    {WM_MOUSEMOVE, on_mouse_move},
    {WM_SETCURSOR, on_set_cursor},
    {WM_ACTIVATEAPP, on_activate_app},
    {ZYM_SONGDONE, on_song_done},
    {WM_KEYDOWN, on_key_down},
};

LRESULT CALLBACK calendar_wnd_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const Row* row = find_message(MessageTable, message))
        return row->handler(window, message, wParam, lParam);
    if (g.app && g.app->dllBlock && message == g.app->dllBlock->registeredMessage)
        return on_broadcast(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// ---- the welcome dialog -----------------------------------------------------

using WelcomeRow = HandlerRow<BOOL (*)(HWND, WPARAM, LPARAM)>;

BOOL on_welcome_init(HWND dialog, WPARAM, LPARAM) {
    SetFocus(GetDlgItem(dialog, WELCOME_WORLD_ENGLISH));
    if (!SetTimer(dialog, WELCOME_TIMER, WELCOME_TIMER_MS, nullptr)) {
        EndDialog(dialog, 0);
        return 1;
    }
    g.welcomeRed = CreateSolidBrush(DARK_RED);
    g.welcomeGreen = CreateSolidBrush(DARK_GREEN);
    SetWindowText(dialog, APP_NAME);
    MODALDLGINIT(dialog, g.app);
    return 1;
}

BOOL on_welcome_color(HWND, WPARAM wParam, LPARAM lParam) {
    const win16::CtlColor colour = win16::crack_ctlcolor(wParam, lParam);
    SetBkMode(colour.dc, TRANSPARENT);
    SetBkColor(colour.dc, DARK_GREEN);
    const bool red = GetDlgCtrlID(colour.control) == WELCOME_THANKS || colour.kind == CTLCOLOR_BTN;
    SetTextColor(colour.dc, red ? DARK_RED : WHITE);
    return static_cast<BOOL>(win16::ctlcolor_result(g.welcomeGreen));
}

// The posted choice stops the timer.
BOOL on_welcome_timer(HWND dialog, WPARAM, LPARAM) {
    PostMessage(dialog, WM_COMMAND, WELCOME_WORLD_ENGLISH, 0);
    return 0;
}

BOOL on_welcome_command(HWND dialog, WPARAM wParam, LPARAM) {
    if (wParam != WELCOME_WORLD_ENGLISH && wParam != WELCOME_KING_JAMES)
        return 0;
    KillTimer(dialog, WELCOME_TIMER);
    g.verseBase =
        wParam == WELCOME_WORLD_ENGLISH ? VERSE_BASE_WORLD_ENGLISH : VERSE_BASE_KING_JAMES;
    MODALDLGTERM(dialog, int16_t(wParam), g.app);
    return 1;
}

BOOL on_welcome_gone(HWND, WPARAM, LPARAM) {
    if (g.welcomeRed)
        DeleteObject(g.welcomeRed);
    if (g.welcomeGreen)
        DeleteObject(g.welcomeGreen);
    g.welcomeRed = HBRUSH();
    g.welcomeGreen = HBRUSH();
    return 0;
}

const WelcomeRow WELCOME_MESSAGES[] = {
    {WM_INITDIALOG, on_welcome_init}, {WM_CTLCOLOR, on_welcome_color}, {WM_TIMER, on_welcome_timer},
    {WM_COMMAND, on_welcome_command}, {WM_NCDESTROY, on_welcome_gone},
};

BOOL CALLBACK welcome_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const WelcomeRow* row = find_message(WELCOME_MESSAGES, message);
    return row ? row->handler(dialog, wParam, lParam) : 0;
}

// ---- start-up and shut-down ---------------------------------------------------

// Everything the calendar needs before it runs; any failure ends start-up
// (what was done stays done: the program ends anyway).
bool start_up() {
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, APPBLOCK_SIZE_YULECAL);
    g.app = block ? static_cast<AppBlock*>(GlobalLock(block)) : nullptr;
    if (!g.app)
        return false;
    g.app->dllBlock = GETDLLBLOCKADDR();
    WAITFORDLLSTOINIT(g.app->dllBlock);
    if (!dll()->initOk || dll()->locked)
        return false;
    g.app->flags = APPFLAG_TRANSPORT;
    g.screenWidth = int16_t(GetSystemMetrics(SM_CXSCREEN));
    g.screenHeight = int16_t(GetSystemMetrics(SM_CYSCREEN));

    HWND window = CreateWindow(APP_NAME, APP_NAME, WS_POPUP, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                               HWND(), HMENU(), g.instance, nullptr);
    if (!window)
        return false;
    g.app->hwndMain = g.app->hwndActive = window;
    g.app->hMenu = LoadMenu(g.instance, CALENDAR_MENU);
    if (!g.app->hMenu)
        return false;
    g.popupMenu = GetSubMenu(g.app->hMenu, 0);

    GetModuleFileName(g.instance, g.app->programDir, sizeof g.app->programDir);
    GETNAME(g.app->programDir, PROGRAM_FILE);
    lstrcpy(g.app->helpFile, g.app->programDir);
    NEWEXT(g.app->helpFile, ".Hlp");
    char picturePath[sizeof g.app->programDir];
    lstrcpy(picturePath, g.app->programDir);
    NEWEXT(picturePath, ".Bmp");
    if (!GETBITMAPFROMDISK(picturePath, &g.picture, &g.picturePalette) &&
        !GETBITMAPFROMRESOURCE(g.instance, PICTURE_CALENDAR, &g.picture, &g.picturePalette))
        return false;
    // The directory alone; native paths separate with '/'.
    for (char* p = g.app->programDir + lstrlen(g.app->programDir); p > g.app->programDir; --p)
        if (p[-1] == '\\' || p[-1] == '/') {
            p[-1] = '\0';
            break;
        }

    if (!load_day_cursors(g.instance))
        return false;
    g.storedPort = WORD(GetPrivateProfileInt(APP_INI_SECTION, APP_INI_PORT_KEY, 0, ZYM_INI_FILE));
    g.app->outSeqIndex = g.storedPort < dll()->seqPortCount ? g.storedPort : 0;
    RebuildCarolPortMenu();

    ShowWindow(window, SW_SHOWMAXIMIZED);
    start_sing_along(g.instance, window, dll());
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    if (dll()->midiOutPresent)
        PlayCarol(STARTUP_CAROL_ID, STARTUP_CAROL_EVENTS);
    if (dll()->numColors < 256) {
        char text[256];
        wsprintf(text,
                 "Your video driver has only %ld colors.  %s's scenes display best with at least "
                 "a 256 color video driver.  You might want to run Windows SETUP and reconfigure.",
                 long(dll()->numColors), APP_NAME);
        MessageBox(window, text, APP_NAME, MB_OK | MB_ICONSTOP);
        InvalidateRect(window, nullptr, FALSE);
    }
    if (DialogBox(g.instance, MAKEINTRESOURCE(DIALOG_WELCOME), window, welcome_proc) <= 0) {
        // A welcome cut short by the end of the session is no failure: the
        // loop takes the quit and the program ends as it always does.
        MSG quit;
        return PeekMessage(&quit, HWND(), WM_QUIT, WM_QUIT, PM_NOREMOVE | PM_NOYIELD);
    }
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

void shut_down() {
    // A loop ended from outside (the session closing) leaves the window:
    // it goes while the program's data is still there.
    if (IsWindow(g.app->hwndMain))
        DestroyWindow(g.app->hwndMain);
    if (g.picturePalette)
        DeleteObject(g.picturePalette);
    if (g.picture)
        GlobalFree(g.picture);
    destroy_day_cursors();
    if (g.app->hMenu)
        DestroyMenu(g.app->hMenu);
    char port[8];
    wsprintf(port, "%i", int(g.portChosen ? g.app->outSeqIndex : g.storedPort));
    HGLOBAL block = GlobalHandle(g.app);
    GlobalUnlock(block);
    GlobalFree(block);
    g.app = nullptr;
    WritePrivateProfileString(APP_INI_SECTION, APP_INI_PORT_KEY, port, ZYM_INI_FILE);
}

void reset_program_state(HINSTANCE instance) {
    g = {};
    g.instance = instance;
    CursorDay = NO_CURSOR_DAY;
}

int PASCAL calendar_main(HINSTANCE instance, HINSTANCE previous, LPSTR, int) {
    if (!GETDLLVER(ZYM_INTERFACE_VERSION, APP_NAME)) {
        TERMDLL(HWND(), HWND());
        return 0;
    }
    CTL3DREGISTER(instance);
    CTL3DAUTOSUBCLASS(instance);
    // One calendar at a time. A copy that ends here touches none of the
    // program's data, which a copy in the same process shares.
    if (previous)
        return 0;
    reset_program_state(instance);
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = calendar_wnd_proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(ICON_PROGRAM));
    wc.hCursor = LoadCursor(instance, MAKEINTRESOURCE(CURSOR_CLASS));
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = APP_NAME;
    if (!RegisterClass(&wc) || !start_up()) {
        TERMDLL(HWND(), HWND());
        return 0;
    }
    HACCEL keys = LoadAccelerators(instance, MAKEINTRESOURCE(ACCELERATORS_CALENDAR));
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (msg.message == WM_SYSCOLORCHANGE)
            CTL3DCOLORCHANGE();
        if (!TranslateAccelerator(g.app->hwndMain, keys, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    shut_down();
    CTL3DUNREGISTER(instance);
    return int(msg.wParam);
}

const char* const IMPORTS[] = {"ZYMCORE"};

} // namespace

WIN16_MODULE(.kind = WIN16_PROGRAM, .imports = IMPORTS, .win_main = calendar_main,
             .single_instance = true);
