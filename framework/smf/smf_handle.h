// What the reading and the writing halves of the Standard MIDI File code
// share: the handle's memory blocks and its file.
#pragma once

#include "framework/smf/smf.h"

// Where the file stands is not known (after a failed read or seek, or a
// reopen).
constexpr DWORD SMF_FILE_POS_UNKNOWN = 0xFFFFFFFFu;

// A zero-filled moveable global block, locked for its whole life.
void* smf_alloc(DWORD size);

// Releases a block from smf_alloc: unlocks and frees the global block that
// holds the pointer; null or an unknown pointer does nothing.
void smf_free(void* block);

// Whether a caller's variable holds a live handle.
bool smf_is_live(const SmfRecord* record);

// Moves the file to position; false when the file is not open or the seek
// fails.
bool smf_seek(SmfRecord* smf, DWORD position);
