// Small services of the framework library that its own dialogs and every
// client program use: path editing, window placement and large-font scaling,
// the modal-dialog pair, message boxes, debug output, the "not yet
// available" notice, the file dialogs and the command-line switches.
#pragma once

#include "framework/engine/player_imports.h"
#include "shared/records.h"

#include <win16/user.h>

#include <cstdint>

#pragma pack(push, 1)
// One entry of the switch table handed to PROCESSCMDLINE (12 bytes).
struct SwitchEntry {
    char name[6];     // switch text, prefix included ("/T"), at most 5 characters
    int16_t value;    // in: -1 for a flag, else the default; out: the result
    int16_t minValue; // numeric switches: smallest value accepted
    int16_t maxValue; // numeric switches: largest value accepted
};
#pragma pack(pop)
static_assert(sizeof(SwitchEntry) == 12);

// The "Function Not Yet Available" notice.
constexpr UINT FUNCNOTAVAIL_DIALOG = 299;
constexpr UINT FUNCNOTAVAIL_TIMER = 6;
constexpr UINT FUNCNOTAVAIL_MS = 2000;
constexpr UINT ZYM_ICON = 10;

extern "C" {
LPSTR GETNAME(LPSTR path, LPCSTR name);
LPSTR NEWEXT(LPSTR path, LPCSTR extension);
void SETWINDOWCAPTION(HWND hwnd, LPCSTR part1, LPCSTR part2, LPCSTR part3, LPCSTR leading,
                      LPSTR work);
void PLACEWINDOW(AppBlock* app, HWND hwnd, HWND companion, WORD mode, int16_t top);
// Exported as LOGPIXELSX and LOGPIXELSY; in C++ those names are the
// GetDeviceCaps indexes of the GDI header. They scale by the screen density
// the framework measured when it initialised.
int16_t ZYMLOGPIXELSX(int16_t value);
int16_t ZYMLOGPIXELSY(int16_t value);
BOOL MODALDLGINIT(HWND dialog, AppBlock* app);
BOOL MODALDLGTERM(HWND dialog, int16_t result, AppBlock* app);
void _ODS(LPCSTR format, ...);
void ODSSYSEXBYTES(const BYTE* data, DWORD count);
void DF(WORD a, WORD b);
LONG FUNCTIONNOTAVAILABLE(AppBlock* app);
BOOL DLLMODALFUNCNOTAVAIL(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL UTFILEOPEN(WORD* owner_out, LPSTR filter, LPSTR file, LPSTR title, LPCSTR extension,
                LPSTR directory, HWND notify, HWND owner);
BOOL UTFILESAVEAS(WORD* owner_out, LPSTR filter, LPSTR file, LPSTR title, LPCSTR extension,
                  LPSTR directory, HWND notify, HWND owner);
void PROCESSCMDLINE(LPCSTR command_line, SwitchEntry* entries, int16_t count);
LPCSTR STRIINC(LPCSTR find, LPCSTR text);
}
