// The framework library's life cycle, its INI store, port identity and the
// output sequence, the hidden MIDI window and the operations that the host
// task runs on the MIDI objects: the exported operations, as clients and
// the host task call them.
#pragma once

#include "shared/records.h"

#include <win16/types.h>
#include <win16/user.h>

// INI store operation codes.
constexpr WORD INIOP_READ_GLOBAL = 1;
constexpr WORD INIOP_WRITE_GLOBAL = 2;
constexpr WORD INIOP_READ_SLOT_PORT = 3;
constexpr WORD INIOP_WRITE_SLOT_PORT = 4;
constexpr WORD INIOP_READ_DIRS = 10;
constexpr WORD INIOP_READ_DIRS_DEFAULT = 11;
constexpr WORD INIOP_READ_MODEL = 13;
constexpr WORD INIOP_WRITE_DIRS = 21;
constexpr WORD INIOP_WRITE_MODEL = 24;
constexpr WORD INIOP_WRITE_DEVICE = 25;

#define ZYM_INI_FILE "ZYMMIDI.INI"
#define ZYM_HIDDEN_CLASS "ZYMMIDIHiddenWindow"

// Port option values: 32 sysex buffers of 512 bytes and a queue of 512
// events; the thru input without system exclusive.
constexpr DWORD OUTPORT_OPTIONS = 0x13320;
constexpr DWORD THRUIN_OPTIONS = 0x3320;

constexpr int SYNTH_ENTRY_SIZE = 26;

// A slot position WRITEAPPINIINFO leaves as it is.
constexpr WORD INI_NO_SLOT = 0xFFFF;

extern "C" {

// Life cycle.
WORD GETDLLVER(WORD requested, LPCSTR application);
WORD INITDLL(HWND hwndTask);
void TERMDLL(HWND hwndClient, HWND hwndToolbar);
DllBlock* GETDLLBLOCKADDR();
void WAITFORDLLSTOINIT(DllBlock* block);
LRESULT LOCKTHEDLL(DllBlock* block, WORD lock);
void FREEGLOBALRAM(void* block);
HGLOBAL UTFREERAM(void* block);

// INI store.
WORD ACCESSINIFILE(WORD operation, LPSTR text, WORD position, LPCSTR application, WORD slot,
                   LPCSTR defaultDir, LPCSTR dirName1, LPCSTR dirName2, LPCSTR dirName3,
                   LPSTR dirValue1, LPSTR dirValue2, LPSTR dirValue3, LPSTR dirValue4,
                   LPSTR dirValue5, LPCSTR dirName4, LPCSTR dirName5, LPCSTR defaultModel,
                   WORD defaultDevice, DllBlock* block, void* unused);
void WRITEAPPINIINFO(AppBlock* app, WORD slot1, WORD slot2, WORD slot3, LPCSTR application);

// Port identity and the output sequence.
DWORD STRCHKSUM(LPCSTR text);
DWORD GETPORTNAME(WORD device, LPSTR name, WORD output);
WORD FINDPORTARRAYSUBSCRIPT(DllBlock* block, WORD id, WORD output);
WORD COMPARESTRINGS(LPCSTR a, LPCSTR b);
// The synth table: consecutive entries of SYNTH_ENTRY_SIZE bytes, each
// beginning with a zero-terminated name.
WORD FINDSYNTHSUBSCRIPT(const BYTE* table, LPCSTR name, WORD notFound, WORD count);
WORD APPLYOUTPUTSEQUENCE(DllBlock* block);
WORD OPENOUTPORTS(DllBlock* block);
WORD CLOSEOUTPORTS(DllBlock* block);
WORD PROCESSTOGGLETHRU(DllBlock* block, HWND toolbar);
WORD GETAPPOUTSEQ(AppBlock* app, WORD slot, LPCSTR application);
WORD GETTHRUOUTSEQ(AppBlock* app);
WORD CREATEOUTPORTMENU(DllBlock* block, HMENU* popup, HMENU menu, WORD itemId, WORD firstId,
                       WORD mark);
WORD TESTTHRUINPUT(AppBlock* app);

// The hidden MIDI window and the task-side operations.
LRESULT ZYMMIDIPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
DWORD TASKOPENOUT();
DWORD TASKCLOSEOUT();
DWORD TASKTOGGLETHRU();
DWORD PROCESSTOGGLELOCAL(DllBlock* block, HWND toolbar);
WORD SENDSYSEXBYTES(AppBlock* app, const BYTE* bytes, DWORD count);
void SHOWPORTERROR(WORD code);

} // extern "C"
