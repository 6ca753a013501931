// A window or dialog procedure as a table of (message, handler) rows: the
// row for a message answers it, and a message without one goes on to the
// procedure's default handling. MessageRow is the row of a window
// procedure; a procedure whose handlers take a record of their own has
// HandlerRow rows of its handler's type.
#pragma once

#include <win16/types.h>

#include <cstddef>

template <typename Handler> struct HandlerRow {
    UINT message;
    Handler handler;
};

using MessageRow = HandlerRow<LRESULT (*)(HWND hwnd, WPARAM wParam, LPARAM lParam)>;

// The row for message, null when the table has none.
template <typename Row, std::size_t N>
constexpr const Row* find_message(const Row (&rows)[N], UINT message) {
    for (const Row& row : rows) {
        if (row.message == message) {
            return &row;
        }
    }
    return nullptr;
}
