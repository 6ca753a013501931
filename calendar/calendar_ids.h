// Numbers the calendar's resources and its window procedure share: menu
// commands, dialog controls and resource ids.
#pragma once

#include <win16/types.h>

// Menu commands (framework command numbers where the framework has one).
constexpr WORD CMD_EXIT = 1229;
constexpr WORD CMD_SEQUENCE_PORTS = 1727;
constexpr WORD CMD_CHRISTMAS_COLORS = 1730;
constexpr WORD CMD_PANIC = 1287;
constexpr WORD CMD_PLAY_ALBUM = 1288;
constexpr WORD CMD_CAROL_PORT_MENU = 1744;
constexpr WORD CMD_FIRST_CAROL_PORT = 1745; // ..1754, one for each port of the sequence
constexpr WORD CMD_LAST_CAROL_PORT = 1754;
constexpr WORD CMD_HELP_CONTENTS = 1825;
constexpr WORD CMD_HELP_SEARCH = 1826;
constexpr WORD CMD_HELP_ON_HELP = 1829;
constexpr WORD CMD_ABOUT = 1830;
constexpr WORD CMD_SING_ALONG = 1760;

// Resources.
#define CALENDAR_MENU "YDMenu"
constexpr WORD ICON_PROGRAM = 11;
constexpr WORD CURSOR_CLASS = 12;
constexpr WORD CURSOR_FIRST_DAY = 101; // ..125, the cursor of day 1..25
constexpr WORD ACCELERATORS_CALENDAR = 100;
constexpr WORD DIALOG_WELCOME = 301;
constexpr WORD PICTURE_CALENDAR = 32763; // of type PICTURE_RESOURCE_TYPE
constexpr WORD PICTURE_RESOURCE_TYPE = 1001;

// The welcome dialog's controls.
constexpr int WELCOME_WORLD_ENGLISH = 101;
constexpr int WELCOME_KING_JAMES = 102;
constexpr int WELCOME_THANKS = 3003;
