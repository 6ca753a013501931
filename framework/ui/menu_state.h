// Keeps a program's MIDI menu items and toolbar buttons showing the state of
// the shared MIDI engine: which controls can be used (ports open, thru input
// free) and which are down (playing, thru on, local control on).
#pragma once

#include "framework/engine/player_imports.h"
#include "shared/records.h"

// Dialog toolbars carry the commands shifted by this much.
constexpr UINT DIALOG_TOOLBAR_OFFSET = 5000;
