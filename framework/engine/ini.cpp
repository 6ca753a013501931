// The INI store: every framework setting in "ZYMMIDI.INI", through the
// kernel's private-profile functions. Sections:
//
//   [Global]        ConfigOut (the output sequence), InThru, OutThru
//   [<app><slot>]   OutSysEx, Model, Device of a program's port slot 1..3
//   [<app>]         Dir<name>, a program's directories
//   [Options]       ClockPeriod, the sync clock's period in milliseconds
//
// Port ids are written with "%04i"; numbers are read as
// GetPrivateProfileInt reads them.
#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"

#include <win16/kernel.h>

namespace {

constexpr const char* GLOBAL_SECTION = "Global";
constexpr int CONFIG_OUT_READ = 46; // 45 characters and the terminator
constexpr int MODEL_SIZE = 20;
constexpr int DIR_SIZE = 260;
constexpr int DIR_PAIRS = 5;

constexpr WORD DEFAULT_CLOCK_PERIOD = 10;

// WRITEPORTSETTING
void write_port_setting(LPCSTR section, LPCSTR key, int value) {
    char text[16];
    wsprintf(text, "%04i", static_cast<int16_t>(value));
    WritePrivateProfileString(section, key, text, ZYM_INI_FILE);
}

// ACCESSDIRKEY
void access_dir_key(LPSTR key, LPCSTR name) {
    wsprintf(key, "Dir%s", name);
}

void slot_section(LPSTR section, LPCSTR application, WORD slot) {
    wsprintf(section, "%s%i", application ? application : "", slot);
}

} // namespace

WORD configured_clock_period() {
    const UINT period =
        GetPrivateProfileInt("Options", "ClockPeriod", DEFAULT_CLOCK_PERIOD, ZYM_INI_FILE);
    return (period >= 1 && period <= 10) ? static_cast<WORD>(period) : DEFAULT_CLOCK_PERIOD;
}

extern "C" {

WORD ACCESSINIFILE(WORD operation, LPSTR text, WORD position, LPCSTR application, WORD slot,
                   LPCSTR defaultDir, LPCSTR dirName1, LPCSTR dirName2, LPCSTR dirName3,
                   LPSTR dirValue1, LPSTR dirValue2, LPSTR dirValue3, LPSTR dirValue4,
                   LPSTR dirValue5, LPCSTR dirName4, LPCSTR dirName5, LPCSTR defaultModel,
                   WORD defaultDevice, DllBlock* block, void*) {
    char section[300];
    slot_section(section, application, slot);
    char fallback[DIR_SIZE] = "";
    if (defaultDir) {
        lstrcpyn(fallback, defaultDir, sizeof fallback);
    }
    LPCSTR names[DIR_PAIRS] = {dirName1, dirName2, dirName3, dirName4, dirName5};
    LPSTR values[DIR_PAIRS] = {dirValue1, dirValue2, dirValue3, dirValue4, dirValue5};
    char key[300];

    switch (operation) {
    case INIOP_READ_GLOBAL: {
        char current[CONFIG_OUT_READ];
        lstrcpyn(current, block->outputSequence, sizeof current);
        GetPrivateProfileString(GLOBAL_SECTION, "ConfigOut", current, block->outputSequence,
                                CONFIG_OUT_READ, ZYM_INI_FILE);
        const WORD inId =
            static_cast<WORD>(GetPrivateProfileInt(GLOBAL_SECTION, "InThru", 0, ZYM_INI_FILE));
        block->thruInDevice = FINDPORTARRAYSUBSCRIPT(block, inId, 0);
        lstrcpy(g_core.sequenceRead, block->outputSequence);
        lstrcpy(g_core.sequenceStarted, block->outputSequence);
        char given[8];
        g_core.thruInSaved = GetPrivateProfileString(GLOBAL_SECTION, "InThru", "", given,
                                                     sizeof given, ZYM_INI_FILE) > 0;
        g_core.thruInRead = inId;
        g_core.thruInStarted = block->thruInDevice;
        block->thruOutId =
            static_cast<WORD>(GetPrivateProfileInt(GLOBAL_SECTION, "OutThru", 0, ZYM_INI_FILE));
        block->thruOutIndex = FINDPORTARRAYSUBSCRIPT(block, block->thruOutId, 1);
        return 1;
    }
    case INIOP_WRITE_GLOBAL: {
        // Unchanged since start-up: as read, with the ids of ports that were
        // not there this time.
        const bool sequenceKept = lstrcmp(block->outputSequence, g_core.sequenceStarted) == 0;
        WritePrivateProfileString(GLOBAL_SECTION, "ConfigOut",
                                  sequenceKept ? g_core.sequenceRead : block->outputSequence,
                                  ZYM_INI_FILE);
        char name[MAXPNAMELEN];
        write_port_setting(GLOBAL_SECTION, "InThru",
                           g_core.thruInSaved && block->thruInDevice == g_core.thruInStarted
                               ? g_core.thruInRead
                               : static_cast<int>(GETPORTNAME(block->thruInDevice, name, 0)));
        write_port_setting(GLOBAL_SECTION, "OutThru", block->thruOutId);
        return 1;
    }
    case INIOP_READ_SLOT_PORT:
        return static_cast<WORD>(GetPrivateProfileInt(section, "OutSysEx", 0, ZYM_INI_FILE));
    case INIOP_WRITE_SLOT_PORT:
        if (block->midiOutPresent && position < SEQ_MAX_PORTS) {
            write_port_setting(section, "OutSysEx", block->seqTracks[position].portId);
        }
        return 1;
    case INIOP_READ_DIRS:
        fallback[0] = '\0';
        [[fallthrough]];
    case INIOP_READ_DIRS_DEFAULT: {
        int total = 0;
        for (int k = 0; k < DIR_PAIRS; ++k) {
            if (names[k] && *names[k] && values[k]) {
                access_dir_key(key, names[k]);
                total += GetPrivateProfileString(application, key, fallback, values[k], DIR_SIZE,
                                                 ZYM_INI_FILE);
            }
        }
        return static_cast<WORD>(total);
    }
    case INIOP_READ_MODEL:
        if (text) {
            GetPrivateProfileString(section, "Model", defaultModel ? defaultModel : "", text,
                                    MODEL_SIZE, ZYM_INI_FILE);
        }
        return static_cast<WORD>(GetPrivateProfileInt(
            section, "Device", static_cast<int16_t>(defaultDevice), ZYM_INI_FILE));
    case INIOP_WRITE_DIRS:
        for (int k = 0; k < DIR_PAIRS; ++k) {
            if (names[k] && *names[k] && values[k]) {
                access_dir_key(key, names[k]);
                WritePrivateProfileString(application, key, values[k], ZYM_INI_FILE);
            }
        }
        return 1;
    case INIOP_WRITE_MODEL:
        WritePrivateProfileString(section, "Model", text, ZYM_INI_FILE);
        return 1;
    case INIOP_WRITE_DEVICE:
        WritePrivateProfileString(section, "Device", text, ZYM_INI_FILE);
        return 1;
    default:
        return 1;
    }
}

void WRITEAPPINIINFO(AppBlock* app, WORD slot1, WORD slot2, WORD slot3, LPCSTR application) {
    const WORD positions[3] = {slot1, slot2, slot3};
    for (WORD slot = 1; slot <= 3; ++slot) {
        if (positions[slot - 1] != INI_NO_SLOT) {
            ACCESSINIFILE(INIOP_WRITE_SLOT_PORT, nullptr, positions[slot - 1], application, slot,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, 0, app->dllBlock, nullptr);
        }
    }
}

} // extern "C"
