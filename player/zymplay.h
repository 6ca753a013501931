// The MIDI player's own resources and commands.
#pragma once

#include "framework/ui/standard_menu.h"

constexpr UINT PLAYER_MENU = 1;
constexpr UINT PLAYER_KEYS = 1;
constexpr UINT PLAYER_SLOTS_DIALOG = 200;

// The program's own commands; the File, Setup and program-button commands
// stand on the framework's anchors.
constexpr UINT IDM_PLAYER_INFO = IDM_FILE_ANCHOR;
constexpr UINT IDM_PLAYER_REPEAT = IDM_PROGRAM_2;
constexpr UINT IDM_PLAYER_STOP = IDM_PROGRAM_3;
constexpr UINT IDM_PLAYER_DIRECTORIES = IDM_SETUP_ANCHOR;
constexpr UINT IDM_PLAYER_SLOTS = 1740;
// The toolbar's question mark stands on the program's About anchor: in
// the player it opens the help's contents, and About has a number of its own.
constexpr UINT IDM_PLAYER_HELP = IDM_PROGRAM_ABOUT;
constexpr UINT IDM_PLAYER_ABOUT = 1741;
constexpr UINT IDM_PLAYER_HELP_SEARCH = 1742;
constexpr UINT IDM_PLAYER_HELP_ON_HELP = 1743;
