// Cursors and icons drawn as text in the source: 32 rows of 32 characters,
// turned into the AND and XOR masks of a cursor or icon resource at compile
// time. '#' is black, '.' white, ' ' shows the screen through and '~'
// inverts it.
#pragma once

#include <win16/user.h>

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int PIXEL_ART_SIDE = 32;
constexpr size_t PIXEL_ART_MASK_BYTES = PIXEL_ART_SIDE / 8 * PIXEL_ART_SIDE;
constexpr size_t PIXEL_ART_BYTES = sizeof(CURSORSHAPE) + 2 * PIXEL_ART_MASK_BYTES;

using PixelArtRows = const char* const (&)[PIXEL_ART_SIDE];

consteval std::array<uint8_t, PIXEL_ART_BYTES>
pixel_art_shape(const char* const (&rows)[PIXEL_ART_SIDE], int16_t hot_x, int16_t hot_y) {
    std::array<uint8_t, PIXEL_ART_BYTES> out{};
    const int16_t header[] = {hot_x, hot_y, PIXEL_ART_SIDE, PIXEL_ART_SIDE, PIXEL_ART_SIDE / 8};
    size_t at = 0;
    for (int16_t v : header) {
        out[at++] = static_cast<uint8_t>(v & 0xFF);
        out[at++] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    out[at++] = 1; // planes
    out[at++] = 1; // bits per pixel
    for (int y = 0; y < PIXEL_ART_SIDE; ++y) {
        const char* row = rows[y];
        for (int x = 0; x < PIXEL_ART_SIDE; ++x) {
            const char c = row[x];
            if (c != '#' && c != '.' && c != ' ' && c != '~') {
                throw "pixel art: rows are 32 of '#', '.', ' ' and '~'";
            }
            const bool and_bit = c == ' ' || c == '~';
            const bool xor_bit = c == '.' || c == '~';
            const size_t byte = static_cast<size_t>(y * (PIXEL_ART_SIDE / 8) + x / 8);
            const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
            if (and_bit) {
                out[at + byte] |= bit;
            }
            if (xor_bit) {
                out[at + PIXEL_ART_MASK_BYTES + byte] |= bit;
            }
        }
        if (row[PIXEL_ART_SIDE] != '\0') {
            throw "pixel art: a row is longer than 32";
        }
    }
    return out;
}
