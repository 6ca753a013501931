// The calendar's day grid: the screen as 5 columns by 5 rows, one cell for
// each of the days 1 to 25 of December, numbered row by row from the top
// left; a day's verse from its one or two strings; the verse box caption.
#pragma once

#include <win16/types.h>

constexpr int16_t DAY_COUNT = 25;
constexpr int16_t GRID_COLUMNS = 5;
constexpr int16_t GRID_ROWS = 5;
// CursorDay while no day's cursor is set.
constexpr int16_t NO_CURSOR_DAY = 26;
// A point outside the screen measured at start-up has no day.
constexpr int16_t NO_DAY = -1;

// First string numbers of the two translations.
constexpr int16_t VERSE_BASE_KING_JAMES = 600;
constexpr int16_t VERSE_BASE_WORLD_ENGLISH = 700;
// A verse too long for one string goes on in the string this much higher.
constexpr int16_t VERSE_CONTINUATION = 25;
constexpr int VERSE_BUFFER = 1024;
constexpr int CAPTION_BUFFER = 80;
// The year in the verse box's caption; the calendar never reads the date.
constexpr int16_t CALENDAR_YEAR = 1995;

// Day index (0..24) of the cell under the screen point x, y on a screen of
// width x height pixels, or NO_DAY when the point is off that screen.
int16_t day_from_screen_point(int16_t x, int16_t y, int16_t width, int16_t height);

// The cell of day `index` (0..24) on a screen of width x height pixels:
// exactly the points day_from_screen_point gives that day, right and bottom
// exclusive.
struct DayCell {
    int16_t left, top, right, bottom;
};
DayCell day_cell_of(int16_t index, int16_t width, int16_t height);

// The verse of day `index` in the translation starting at `verseBase`:
// its first string, then its continuation if there is one. Both buffers
// hold VERSE_BUFFER characters; the verse ends up in `verse`, `rest` is
// working space. Returns the verse's length (0 for an index that is no
// day).
int load_day_verse(HINSTANCE instance, int16_t verseBase, int16_t index, char* verse, char* rest);

// "December <day>, 1995" into a buffer of CAPTION_BUFFER characters.
void format_day_caption(int16_t index, char* caption);
