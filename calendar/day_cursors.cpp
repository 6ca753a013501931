#include "calendar/day_cursors.h"

#include "calendar/calendar_ids.h"
#include "calendar/day_grid.h"

#include <win16/user.h>

int16_t CursorDay = NO_CURSOR_DAY;

namespace {

HCURSOR g_day_cursors[DAY_COUNT];

} // namespace

bool load_day_cursors(HINSTANCE instance) {
    for (int16_t day = 0; day < DAY_COUNT; ++day) {
        g_day_cursors[day] = LoadCursor(instance, MAKEINTRESOURCE(CURSOR_FIRST_DAY + day));
        if (!g_day_cursors[day])
            return false;
    }
    return true;
}

void show_day_cursor(int16_t index) {
    if (index < 0 || index >= DAY_COUNT || index == CursorDay)
        return;
    CursorDay = index;
    SetCursor(g_day_cursors[index]);
}

void forget_day_cursor() {
    CursorDay = NO_CURSOR_DAY;
    SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
}

void destroy_day_cursors() {
    // Never destroy the cursor the screen shows.
    SetCursor(LoadCursor(HINSTANCE(), IDC_ARROW));
    for (HCURSOR& cursor : g_day_cursors) {
        if (cursor)
            DestroyCursor(cursor);
        cursor = HCURSOR();
    }
    CursorDay = NO_CURSOR_DAY;
}
