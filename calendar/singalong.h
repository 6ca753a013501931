// The sing-along band: while a carol with words plays, a strip across the
// bottom of the screen shows the line being sung and the next, the syllable
// being sung lit, following the sync clock's position on a short timer.
// "Sing Along" in the popup menu turns it on and off; the choice is kept in
// ZYMMIDI.INI.
#pragma once

#include "calendar/words.h"
#include "shared/records.h"

#include <win16/types.h>
#include <win16/user.h>

// The band's window class; its window text is the lines it shows, one to a
// line of text.
#define SINGALONG_CLASS "YuleSingAlong"
// The band's window words: where the lit syllable lies in the window text,
// its length 0 when none is lit.
constexpr int SINGALONG_LIT_OFFSET = 0;
constexpr int SINGALONG_LIT_LENGTH = 2;
// How often the band looks at the song's position.
constexpr UINT SINGALONG_TIMER_MS = 50;

// Reads the choice, registers the class and makes the (hidden) band over
// the bottom of the calendar window. Refused only if the window cannot be
// made, and then the calendar plays on without it.
bool start_sing_along(HINSTANCE instance, HWND calendar, DllBlock* block);
// A band over the bottom of another program's window, always on: the MIDI
// player's, for the words of the files it plays.
bool start_lyrics_band(HINSTANCE instance, HWND parent, DllBlock* block);
// The height the band takes at the bottom of its window, 0 without a band:
// the player keeps its own lines above it.
int sing_along_band_height();
// The words of the carol just started from the program's resources: none
// for a carol without words.
void sing_along_carol(HINSTANCE instance, WORD id);
// The words of the song just loaded; none for a song without words.
void sing_along_words(words::Words words);
bool sing_along_on();
// The menu command: turns the band on or off and writes the choice.
LRESULT on_sing_along(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
