// Templates of the framework's set-up dialogs: the output sequence (125),
// MIDI thru (105) and the directories (102).
#include "framework/ui/setup_dialogs.h"

#include "framework/ui/standard_menu.h"
#include "framework/ui/toolbar.h"

#include <win16/user_dialogs.h>

namespace {

constexpr DWORD DIALOG_STYLE = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

constexpr DialogItemTemplate toolbar(int16_t width) {
    return dlg_control(ZYM_TOOLBAR_CLASS, "", DIALOG_TOOLBAR_CONTROL, 0, 0, 0, width, 1);
}

constexpr DialogItemTemplate SEQUENCE_ITEMS[] = {
    toolbar(350),
    dlg_ltext("Old Sequence", -1, 5, 27, 80, 8),
    dlg_ltext("", SEQ_OLD_LABEL + 0, 5, 38, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 1, 5, 46, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 2, 5, 54, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 3, 5, 62, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 4, 5, 70, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 5, 5, 78, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 6, 5, 86, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 7, 5, 94, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 8, 5, 102, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_OLD_LABEL + 9, 5, 110, 108, 8, SS_NOPREFIX),
    dlg_groupbox("", -1, 114, 20, 236, 110),
    dlg_ltext("", SEQ_LIST_CAPTION, 120, 27, 115, 8),
    dlg_listbox(SEQ_LIST, 120, 38, 115, 88, WS_VSCROLL | WS_TABSTOP),
    dlg_ltext("", SEQ_NEW_CAPTION, 241, 27, 100, 8),
    dlg_ltext("", SEQ_NEW_LABEL + 0, 241, 38, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 1, 241, 46, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 2, 241, 54, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 3, 241, 62, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 4, 241, 70, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 5, 241, 78, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 6, 241, 86, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 7, 241, 94, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 8, 241, 102, 108, 8, SS_NOPREFIX),
    dlg_ltext("", SEQ_NEW_LABEL + 9, 241, 110, 108, 8, SS_NOPREFIX),
    dlg_defpushbutton("&OK", IDOK, 65, 140, 40, 14),
    dlg_pushbutton("&Cancel", IDCANCEL, 125, 140, 40, 14),
    dlg_pushbutton("&Restart", SEQ_RESTART, 185, 140, 40, 14),
    dlg_pushbutton("&Help", SETUP_HELP, 245, 140, 40, 14),
    dlg_icon("#10", -1, 5, 136),
};
constexpr DialogTemplate SEQUENCE_TEMPLATE = dialog_template(
    DIALOG_STYLE, 100, 100, 350, 160, "Quavix Systems -- Sequence MIDI Output Ports",
    "MS Sans Serif", 8, SEQUENCE_ITEMS);

constexpr DialogItemTemplate THRU_ITEMS[] = {
    toolbar(310),
    dlg_rtext("Available MIDI Input Ports", -1, 20, 83, 110, 8),
    dlg_ctext("  =====>", -1, 140, 83, 40, 8),
    dlg_ltext("Sequenced MIDI Output Ports", -1, 200, 83, 110, 8),
    dlg_rtext("", THRU_INPUT_LABEL + 0, 20, 98, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 1, 20, 106, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 2, 20, 114, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 3, 20, 122, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 4, 20, 130, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 5, 20, 138, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 6, 20, 146, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 7, 20, 154, 110, 8, SS_NOPREFIX),
    dlg_rtext("", THRU_INPUT_LABEL + 8, 20, 162, 110, 8, SS_NOPREFIX),
    dlg_radiobutton("", THRU_INPUT_RADIO + 0, 140, 98, 10, 8, WS_GROUP),
    dlg_radiobutton("", THRU_INPUT_RADIO + 1, 140, 106, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 2, 140, 114, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 3, 140, 122, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 4, 140, 130, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 5, 140, 138, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 6, 140, 146, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 7, 140, 154, 10, 8),
    dlg_radiobutton("", THRU_INPUT_RADIO + 8, 140, 162, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 0, 180, 98, 10, 8, WS_GROUP),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 1, 180, 106, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 2, 180, 114, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 3, 180, 122, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 4, 180, 130, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 5, 180, 138, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 6, 180, 146, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 7, 180, 154, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 8, 180, 162, 10, 8),
    dlg_radiobutton("", THRU_OUTPUT_RADIO + 9, 180, 170, 10, 8),
    dlg_ltext("", THRU_OUTPUT_LABEL + 0, 200, 98, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 1, 200, 106, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 2, 200, 114, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 3, 200, 122, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 4, 200, 130, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 5, 200, 138, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 6, 200, 146, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 7, 200, 154, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 8, 200, 162, 110, 8, SS_NOPREFIX),
    dlg_ltext("", THRU_OUTPUT_LABEL + 9, 200, 170, 110, 8, SS_NOPREFIX),
    dlg_defpushbutton("&OK", IDOK, 90, 210, 40, 14),
    dlg_pushbutton("&Help", SETUP_HELP, 190, 210, 40, 14),
    dlg_icon("#10", -1, 4, 206),
};
constexpr DialogTemplate THRU_TEMPLATE =
    dialog_template(DIALOG_STYLE, 100, 100, 320, 230, "Quavix Systems -- Setup MIDI Thru",
                    "MS Sans Serif", 8, THRU_ITEMS);

constexpr DialogItemTemplate DIRECTORIES_ITEMS[] = {
    toolbar(296),
    dlg_ltext("Standard MIDI Files", 101, 10, 27, 80, 8),
    dlg_ltext("SysEx / MIDIEX Files", 102, 10, 47, 80, 8),
    dlg_ltext("", 103, 10, 67, 80, 8),
    dlg_ltext("", 104, 10, 87, 80, 8),
    dlg_ltext("", 105, 10, 107, 80, 8),
    // Directory names keep their case: on this system /home/Music and
    // /HOME/MUSIC are different directories.
    dlg_edittext(106, 98, 25, 186, 12, ES_AUTOHSCROLL),
    dlg_edittext(107, 98, 45, 186, 12, ES_AUTOHSCROLL),
    dlg_edittext(108, 98, 65, 186, 12, ES_AUTOHSCROLL),
    dlg_edittext(109, 98, 85, 186, 12, ES_AUTOHSCROLL),
    dlg_edittext(110, 98, 105, 186, 12, ES_AUTOHSCROLL),
    dlg_defpushbutton("&OK", IDOK, 88, 128, 40, 14),
    dlg_pushbutton("&Cancel", IDCANCEL, 168, 128, 40, 14),
    dlg_icon("#10", -1, 10, 124),
};
constexpr DialogTemplate DIRECTORIES_TEMPLATE = dialog_template(
    DIALOG_STYLE, 0, 0, 296, 150, "Setup Directories", "MS Sans Serif", 8, DIRECTORIES_ITEMS);

} // namespace

WIN16_DIALOG(SEQUENCE_DIALOG, SEQUENCE_TEMPLATE);
WIN16_DIALOG(THRU_DIALOG, THRU_TEMPLATE);
WIN16_DIALOG(DIRECTORIES_DIALOG, DIRECTORIES_TEMPLATE);
