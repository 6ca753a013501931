// The calendar's menu, its keys and its welcome dialog, as the program's
// resource tables.
#include "calendar/calendar_ids.h"

#include <win16/user.h>
#include <win16/user_dialogs.h>
#include <win16/user_menus.h>

namespace {

constexpr MenuTemplateItem SETUP_ITEMS[] = {
    // Replaced at start-up by the submenu of the output sequence's ports.
    {MF_STRING, CMD_CAROL_PORT_MENU, "Select Carol Port"},
    {MF_STRING, CMD_SEQUENCE_PORTS, "Sequence MIDI Output Ports..."},
    {MF_STRING, CMD_CHRISTMAS_COLORS, "Use Christmas &Colors\tCtrl+C"},
};

constexpr MenuTemplateItem HELP_ITEMS[] = {
    {MF_STRING, CMD_HELP_CONTENTS, "&Contents...\tF1"},
    {MF_STRING, CMD_HELP_SEARCH, "&Search for Help on..."},
    {MF_STRING, CMD_HELP_ON_HELP, "&How to Use Help"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, CMD_ABOUT, "&About Yuledays..."},
};

constexpr MenuTemplateItem POPUP_ITEMS[] = {
    menu_popup("&Setup", SETUP_ITEMS),
    {MF_STRING, CMD_PLAY_ALBUM, "&Play Album\tCtrl+P"},
    {MF_STRING, CMD_SING_ALONG, "Sing &Along\tCtrl+S"},
    {MF_STRING, CMD_PANIC, "&Mute / Panic Button\tCtrl+M"},
    menu_popup("&Help", HELP_ITEMS),
    {MF_STRING, CMD_EXIT, "E&xit\tAlt+F4"},
};

// One top-level item without text: its submenu is what a right click shows.
constexpr MenuTemplateItem TOP_ITEMS[] = {
    menu_popup("", POPUP_ITEMS),
};

constexpr MenuTemplate MENU_TEMPLATE = menu_template(TOP_ITEMS);

// The window has no menu bar, so these keys send their commands whether or
// not the items are greyed.
constexpr ACCEL KEYS[] = {
    {FVIRTKEY, VK_F1, CMD_HELP_CONTENTS},       {FVIRTKEY | FCONTROL, 'M', CMD_PANIC},
    {FVIRTKEY | FCONTROL, 'P', CMD_PLAY_ALBUM}, {FVIRTKEY | FCONTROL, 'C', CMD_CHRISTMAS_COLORS},
    {FVIRTKEY | FCONTROL, 'S', CMD_SING_ALONG},
};

constexpr AcceleratorTable ACCELERATORS = accelerator_table(KEYS);

constexpr DialogItemTemplate WELCOME_ITEMS[] = {
    dlg_ltext("Yuledays 2.2 -- our own carols and pictures, public-domain verses.", -1, 10, 16, 280,
              8),
    dlg_ltext("While the full picture displays, right click to display the menu, left click to "
              "play a carol and display that day's Bible verse, or press F1 for help.",
              -1, 10, 32, 280, 24),
    dlg_ltext("While the Bible verse displays, click on &OK to redisplay the full picture.", -1, 10,
              56, 280, 8),
    // The icon and the pair of buttons stand in the middle of the 300 units.
    dlg_icon("#11", -1, 142, 100),
    dlg_defpushbutton("&World English Bible", WELCOME_WORLD_ENGLISH, 67, 150, 72, 14),
    dlg_pushbutton("&King James", WELCOME_KING_JAMES, 161, 150, 72, 14),
    // Last, so that it lies under the buttons it overlaps: its box reaches
    // down past them, its two lines of text do not.
    dlg_ctext("Thank you for keeping these days of December with us. Merry Christmas!",
              WELCOME_THANKS, 10, 128, 280, 40),
};

constexpr DialogTemplate WELCOME_TEMPLATE =
    dialog_template(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 300, 200, "Yuledays",
                    "MS Sans Serif", 8, WELCOME_ITEMS);

} // namespace

WIN16_MENU_NAMED(CALENDAR_MENU, MENU_TEMPLATE);
WIN16_ACCELERATORS(ACCELERATORS_CALENDAR, ACCELERATORS);
WIN16_DIALOG(DIALOG_WELCOME, WELCOME_TEMPLATE);
