// Port identity and the output sequence.
//
// A port is known by the checksum of its device's product name, never by
// its device number: numbers change as devices come and go, while the
// platform names each device the same way at every start, so a saved
// sequence finds the same synthesizer or ALSA port again.
#include "framework/engine/core.h"
#include "framework/engine/core_internal.h"
#include "ports/zymport.h"

#include <win16/kernel.h>
#include <win16/mmsystem.h>
#include <win16/user_menus.h>

namespace {

constexpr const char* PORT_MENU_TEXT = "Select &Output Port";

// Replaces the menu entry that leads to the old popup (or, the first time,
// the item with that command id, also in submenus) with the new popup.
bool replace_port_menu(HMENU menu, HMENU old, WORD itemId, HMENU popup) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        const bool match = old ? sub == old : (!sub && GetMenuItemID(menu, i) == itemId);
        if (match) {
            return ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP,
                              static_cast<UINT>(static_cast<uint16_t>(popup)), PORT_MENU_TEXT);
        }
        if (sub && replace_port_menu(sub, old, itemId, popup)) {
            return true;
        }
    }
    return false;
}

// Programs and thru find their port again at the last position with its id
// (lookups of ports themselves take the first), position 0 when it has left
// the sequence.
WORD last_position_of(const DllBlock* block, WORD id) {
    WORD position = 0;
    for (WORD k = 0; k < block->seqPortCount; ++k) {
        if (block->seqTracks[k].portId == id) {
            position = k;
        }
    }
    return position;
}

} // namespace

extern "C" {

DWORD STRCHKSUM(LPCSTR text) {
    DWORD sum = 0;
    for (const char* p = text; p && *p; ++p) {
        sum += static_cast<DWORD>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    }
    return sum;
}

DWORD GETPORTNAME(WORD device, LPSTR name, WORD output) {
    name[0] = '\0';
    const UINT id = device == PORT_DEVICE_MAPPER ? MIDI_MAPPER : device;
    if (output) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR) {
            lstrcpyn(name, caps.szPname, MAXPNAMELEN);
        }
    } else {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR) {
            lstrcpyn(name, caps.szPname, MAXPNAMELEN);
        }
    }
    return STRCHKSUM(name);
}

WORD FINDPORTARRAYSUBSCRIPT(DllBlock* block, WORD id, WORD output) {
    if (output) {
        for (WORD k = 0; k < block->seqPortCount; ++k) {
            if (block->seqTracks[k].portId == id) {
                return k;
            }
        }
        return 0;
    }
    for (WORD i = 0; i < block->inputDeviceCount; ++i) {
        char name[MAXPNAMELEN];
        if (static_cast<WORD>(GETPORTNAME(i, name, 0)) == id) {
            return i;
        }
    }
    return 0;
}

WORD COMPARESTRINGS(LPCSTR a, LPCSTR b) {
    const int length = lstrlen(a);
    return length > 0 && length == lstrlen(b) && lstrcmp(a, b) == 0;
}

WORD FINDSYNTHSUBSCRIPT(const BYTE* table, LPCSTR name, WORD notFound, WORD count) {
    const int16_t entries = static_cast<int16_t>(count);
    for (int16_t i = 0; i < entries; ++i) {
        if (COMPARESTRINGS(reinterpret_cast<const char*>(table + i * SYNTH_ENTRY_SIZE), name)) {
            return static_cast<WORD>(i);
        }
    }
    return notFound;
}

WORD APPLYOUTPUTSEQUENCE(DllBlock* block) {
    WORD count = 0;
    bool failed = false;
    if (block->outputDeviceCount != 0) {
        const int groups = lstrlen(block->outputSequence) / 4;
        for (int g = 0; g < groups && g < block->outputDeviceCount; ++g) {
            WORD value = 0;
            for (int c = 0; c < 4; ++c) {
                value = static_cast<WORD>(value * 10 + (block->outputSequence[g * 4 + c] - '0'));
            }
            int found = -1;
            for (int i = 0; i < block->outputDeviceCount; ++i) {
                if (g_core.outputDeviceIds[i] == value) {
                    found = i;
                    break;
                }
            }
            if (found < 0) {
                failed = true;
                break;
            }
            const bool mapper = found == block->outputDeviceCount - 1 && block->mapperPresent;
            block->seqDevices[count] = mapper ? int16_t(-1) : static_cast<int16_t>(found);
            block->seqTracks[count].portId = value;
            ++count;
        }
        if (failed) {
            // Ports found before the missing one are not kept: the sequence
            // is the first device alone.
            count = 1;
            block->seqDevices[0] = 0;
            block->seqTracks[0].portId = g_core.outputDeviceIds[0];
        }
    }
    block->seqPortCount = count;
    for (WORD k = 0; k < count; ++k) {
        GETPORTNAME(static_cast<WORD>(block->seqDevices[k]), block->seqTracks[k].portName, 1);
    }
    return OPENOUTPORTS(block);
}

WORD OPENOUTPORTS(DllBlock* block) {
    if (!block->midiOutPresent) {
        return 0;
    }
    if (block->portsOpen) {
        return 1;
    }
    return SendMessage(block->hwndTask, TASKMSG_OPENOUT, 0, 0) == 0;
}

WORD CLOSEOUTPORTS(DllBlock* block) {
    if (!block->midiOutPresent) {
        return 1;
    }
    if (block->playing) {
        return 0;
    }
    if (block->portsOpen) {
        SendMessage(block->hwndTask, TASKMSG_CLOSEOUT, 0, 0);
    }
    return 1;
}

WORD PROCESSTOGGLETHRU(DllBlock* block, HWND toolbar) {
    const LRESULT answer = SendMessage(block->hwndTask, TASKMSG_TOGGLETHRU, 0, 0);
    if (toolbar) {
        SendMessage(toolbar, TBM_CHECKBUTTON, IDM_THRU, block->thruOn);
    }
    return answer == 0;
}

WORD GETAPPOUTSEQ(AppBlock* app, WORD slot, LPCSTR application) {
    DllBlock* block = app->dllBlock;
    app->outSeqIndex = last_position_of(block, app->outSeqId);
    app->outSeqId = block->seqTracks[app->outSeqIndex].portId;
    if (slot >= 1 && slot <= 3) {
        WORD positions[3] = {INI_NO_SLOT, INI_NO_SLOT, INI_NO_SLOT};
        positions[slot - 1] = app->outSeqIndex;
        WRITEAPPINIINFO(app, positions[0], positions[1], positions[2], application);
    }
    return app->outSeqId;
}

WORD GETTHRUOUTSEQ(AppBlock* app) {
    DllBlock* block = app->dllBlock;
    block->thruOutIndex = last_position_of(block, block->thruOutId);
    block->thruOutId = block->seqTracks[block->thruOutIndex].portId;
    return block->thruOutId;
}

WORD CREATEOUTPORTMENU(DllBlock* block, HMENU* popup, HMENU menu, WORD itemId, WORD firstId,
                       WORD mark) {
    const HMENU old = *popup;
    *popup = CreatePopupMenu();
    if (!*popup) {
        return 0;
    }
    for (WORD k = 0; k < block->seqPortCount; ++k) {
        if (!AppendMenu(*popup, MF_STRING, static_cast<UINT>(firstId + k),
                        block->seqTracks[k].portName)) {
            return 0;
        }
    }
    CheckMenuItem(*popup, static_cast<UINT>(firstId + mark), MF_BYCOMMAND | MF_CHECKED);
    if (!replace_port_menu(menu, old, itemId, *popup)) {
        return 0;
    }
    if (old) {
        DestroyMenu(old);
    }
    return 1;
}

WORD TESTTHRUINPUT(AppBlock* app) {
    DllBlock* block = app->dllBlock;
    if (block->inputDeviceCount == 0 || !(app->flags & APPFLAG_THRU_INPUT)) {
        return 0;
    }
    if (block->thruOn) {
        return 1;
    }
    if (OPENMIDIIN(&block->hThruIn, block->hwndMidi, block->thruInDevice, nullptr,
                   OUTPORT_OPTIONS)) {
        return 0;
    }
    CLOSEMIDIIN(&block->hThruIn);
    return 1;
}

} // extern "C"
