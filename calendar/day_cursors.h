// The 25 day cursors: loaded at start-up, shown as the pointer crosses into
// a day's cell, released at shut-down.
#pragma once

#include <win16/types.h>

// Day index (0..24) whose cursor is set now; NO_CURSOR_DAY when none is.
extern int16_t CursorDay;

// Loads the cursors of days 1..25 (resources 101..125) in that order;
// false at the first one that cannot be loaded.
bool load_day_cursors(HINSTANCE instance);

// The pointer moved over day `index`: its cursor is set when the pointer
// has come from another cell, so a move within one cell sets nothing.
// A point on no day (NO_DAY) changes nothing.
void show_day_cursor(int16_t index);

// The standard arrow, and the next move over the calendar sets a day's
// cursor again (when a menu or dialog has taken the pointer).
void forget_day_cursor();

// The standard arrow, then every loaded day cursor destroyed.
void destroy_day_cursors();
