#include "calendar/day_grid.h"

#include <win16/kernel.h>

int16_t day_from_screen_point(int16_t x, int16_t y, int16_t width, int16_t height) {
    // Truncating toward zero would put the points just left of or above the
    // screen into its first column or row; they belong to no day.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return NO_DAY;
    // Computed in 32 bits: the same cells as 16-bit arithmetic wherever that
    // does not overflow, and still the right ones on screens wider than
    // 6553 pixels, where 5 * x no longer fits in 16 bits.
    const int32_t column = GRID_COLUMNS * int32_t(x) / width;
    const int32_t row = GRID_ROWS * int32_t(y) / height;
    return static_cast<int16_t>(GRID_COLUMNS * row + column);
}

DayCell day_cell_of(int16_t index, int16_t width, int16_t height) {
    // Column c holds the x with c <= 5x/width < c + 1: from the first x at
    // or above c * width / 5.
    auto edge = [](int32_t k, int32_t size, int32_t parts) {
        return static_cast<int16_t>((k * size + parts - 1) / parts);
    };
    const int32_t column = index % GRID_COLUMNS, row = index / GRID_COLUMNS;
    return DayCell{edge(column, width, GRID_COLUMNS), edge(row, height, GRID_ROWS),
                   edge(column + 1, width, GRID_COLUMNS), edge(row + 1, height, GRID_ROWS)};
}

int load_day_verse(HINSTANCE instance, int16_t verseBase, int16_t index, char* verse, char* rest) {
    verse[0] = rest[0] = '\0';
    if (index < 0 || index >= DAY_COUNT)
        return 0;
    // Each load takes at most 1022 characters.
    LoadString(instance, verseBase + index, verse, VERSE_BUFFER - 1);
    LoadString(instance, verseBase + index + VERSE_CONTINUATION, rest, VERSE_BUFFER - 1);
    // Two full loads would not fit one buffer: the continuation is cut to
    // what is left of it rather than written past its end.
    const int used = lstrlen(verse);
    lstrcpyn(verse + used, rest, VERSE_BUFFER - used);
    return lstrlen(verse);
}

void format_day_caption(int16_t index, char* caption) {
    wsprintf(caption, "December %i, %i", int(index + 1), int(CALENDAR_YEAR));
}
