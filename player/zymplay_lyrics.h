// The words of the song the player plays, as karaoke files carry them:
// shown in time in a band across the bottom of the player's window, and
// the file's other text events listed in Song Information.
#pragma once

#include "shared/records.h"

#include <win16/types.h>

#include <cstddef>

void lyrics_start(HINSTANCE instance, HWND window, DllBlock* block);
// The height of the band at the bottom of the window; 0 when there is none.
int lyrics_band_height();
// Reads the words of the file just loaded; a file without words, or one
// that cannot be read, shows none.
void lyrics_load(const char* path);
// The file's text events, one to a line, cut to fit size bytes with its
// terminating zero; and how many syllables of words it has.
void lyrics_texts(char* out, size_t size);
size_t lyrics_syllables();
