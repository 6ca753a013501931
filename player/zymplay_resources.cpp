// The MIDI player's menu, keys and port-slot dialog.
#include "player/zymplay.h"

#include "framework/ui/setup_dialogs.h"
#include "framework/ui/toolbar.h"

#include <win16/user.h>
#include <win16/user_dialogs.h>
#include <win16/user_menus.h>

namespace {

constexpr MenuTemplateItem FILE_MENU[] = {
    {MF_STRING, IDM_PLAYER_INFO, "Song &Information..."},
};
constexpr MenuTemplateItem PLAY_MENU[] = {
    {MF_STRING, IDM_PLAYER_REPEAT, "&Repeat Song"},
    {MF_STRING, IDM_PLAYER_STOP, "&Stop"},
};
constexpr MenuTemplateItem SETUP_MENU[] = {
    {MF_STRING, IDM_PLAYER_DIRECTORIES, "&Directories..."},
    {MF_STRING, IDM_PLAYER_SLOTS, "Port &Slots..."},
};
constexpr MenuTemplateItem HELP_MENU[] = {
    {MF_STRING, IDM_PLAYER_HELP, "&Contents\tF1"},
    {MF_STRING, IDM_PLAYER_HELP_SEARCH, "&Search for Help on..."},
    {MF_STRING, IDM_PLAYER_HELP_ON_HELP, "&How to Use Help"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, IDM_PLAYER_ABOUT, "&About MIDI Player..."},
};
// The MIDI placeholder becomes the framework's "&MIDI" menu.
constexpr MenuTemplateItem MENU_BAR[] = {
    menu_popup("&File", FILE_MENU), {MF_STRING, IDM_MIDI_PLACEHOLDER, "MIDI"},
    menu_popup("&Play", PLAY_MENU), menu_popup("&Setup", SETUP_MENU),
    menu_popup("&Help", HELP_MENU),
};
constexpr MenuTemplate MENU_TEMPLATE = menu_template(MENU_BAR);

constexpr ACCEL KEYS[] = {
    {FVIRTKEY | FCONTROL, 'P', IDM_PLAYPAUSE}, {FVIRTKEY | FCONTROL, 'R', IDM_REWIND},
    {FVIRTKEY | FCONTROL, 'T', IDM_THRU},      {FVIRTKEY | FCONTROL, 'L', IDM_LOCAL},
    {FVIRTKEY | FCONTROL, VK_F1, IDM_PANIC},   {FVIRTKEY | FCONTROL, 'M', IDM_LOADMIDIFILE},
    {FVIRTKEY, VK_F1, IDM_PLAYER_HELP},
};
constexpr AcceleratorTable ACCELERATORS = accelerator_table(KEYS);

constexpr DialogItemTemplate SLOT_ITEMS[] = {
    dlg_control(ZYM_TOOLBAR_CLASS, "", DIALOG_TOOLBAR_CONTROL, 0, 0, 0, 230, 1),
    dlg_ltext("Sequenced Port", -1, 10, 26, 100, 8),
    dlg_ctext("1", -1, 116, 26, 16, 8),
    dlg_ctext("2", -1, 146, 26, 16, 8),
    dlg_ctext("3", -1, 176, 26, 16, 8),
    dlg_ltext("", SLOT_LABEL + 0, 10, 38, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 1, 10, 48, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 2, 10, 58, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 3, 10, 68, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 4, 10, 78, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 5, 10, 88, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 6, 10, 98, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 7, 10, 108, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 8, 10, 118, 100, 8, SS_NOPREFIX),
    dlg_ltext("", SLOT_LABEL + 9, 10, 128, 100, 8, SS_NOPREFIX),
    dlg_radiobutton("", SLOT1_RADIO + 0, 120, 38, 10, 8, WS_GROUP),
    dlg_radiobutton("", SLOT1_RADIO + 1, 120, 48, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 2, 120, 58, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 3, 120, 68, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 4, 120, 78, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 5, 120, 88, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 6, 120, 98, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 7, 120, 108, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 8, 120, 118, 10, 8),
    dlg_radiobutton("", SLOT1_RADIO + 9, 120, 128, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 0, 150, 38, 10, 8, WS_GROUP),
    dlg_radiobutton("", SLOT2_RADIO + 1, 150, 48, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 2, 150, 58, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 3, 150, 68, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 4, 150, 78, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 5, 150, 88, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 6, 150, 98, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 7, 150, 108, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 8, 150, 118, 10, 8),
    dlg_radiobutton("", SLOT2_RADIO + 9, 150, 128, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 0, 180, 38, 10, 8, WS_GROUP),
    dlg_radiobutton("", SLOT3_RADIO + 1, 180, 48, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 2, 180, 58, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 3, 180, 68, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 4, 180, 78, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 5, 180, 88, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 6, 180, 98, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 7, 180, 108, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 8, 180, 118, 10, 8),
    dlg_radiobutton("", SLOT3_RADIO + 9, 180, 128, 10, 8),
    dlg_defpushbutton("&OK", IDOK, 20, 146, 50, 14),
    dlg_pushbutton("&Cancel", IDCANCEL, 90, 146, 50, 14),
    dlg_pushbutton("&Help", SETUP_HELP, 160, 146, 50, 14),
};
constexpr DialogTemplate SLOTS_TEMPLATE =
    dialog_template(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 230, 166,
                    "MIDI Player -- Port Slots", "MS Sans Serif", 8, SLOT_ITEMS);

} // namespace

WIN16_MENU(PLAYER_MENU, MENU_TEMPLATE);
WIN16_ACCELERATORS(PLAYER_KEYS, ACCELERATORS);
WIN16_DIALOG(PLAYER_SLOTS_DIALOG, SLOTS_TEMPLATE);
