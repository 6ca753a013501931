// Raster operations.
//
// Every ternary raster operation is its truth table: bit (P << 2 | S << 1 |
// D) of the operation's code (bits 16..23 of the ROP value) is the result
// for pattern bit P, source bit S and destination bit D. Applied to whole
// pixels the table works bit by bit, so one evaluator covers all 256
// operations. Binary raster operations (SetROP2) are the 16 tables over P
// and D and are run as the ternary operation that ignores S.
//
// The row combiners are generated from the table at compile time (one per
// code, by Shannon expansion over P, S and D), so that SRCCOPY compiles to a
// copy and PATINVERT to an exclusive or while every code stays exact.
#pragma once

#include <cstdint>

namespace win16::gdi {

// The pattern pixel of destination pixel i is pattern8[(phase + i) & 7].
// `source` may be null when the operation does not use it.
using RowCombiner = void (*)(uint32_t* dest, const uint32_t* source, const uint32_t* pattern8,
                             int phase, int count);

RowCombiner row_combiner(uint8_t code);

// Evaluates one operation on one pixel (reference and odd pixels).
uint32_t apply_rop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t dest);

constexpr uint8_t rop3_code(uint32_t rop) {
    return static_cast<uint8_t>((rop >> 16) & 0xFF);
}

constexpr bool rop_uses_source(uint8_t code) {
    return (((code >> 2) ^ code) & 0x33) != 0;
}
constexpr bool rop_uses_pattern(uint8_t code) {
    return (((code >> 4) ^ code) & 0x0F) != 0;
}

// The ternary code of a binary operation R2_BLACK (1) .. R2_WHITE (16).
constexpr uint8_t rop3_of_rop2(int rop2) {
    unsigned table = static_cast<unsigned>(rop2 - 1) & 15;
    uint8_t code = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned p = (i >> 2) & 1, d = i & 1;
        code |= static_cast<uint8_t>(((table >> ((p << 1) | d)) & 1) << i);
    }
    return code;
}

static_assert(rop3_of_rop2(13) == 0xF0); // R2_COPYPEN = PATCOPY
static_assert(rop3_of_rop2(6) == 0x55);  // R2_NOT = DSTINVERT
static_assert(rop3_of_rop2(7) == 0x5A);  // R2_XORPEN = PATINVERT

} // namespace win16::gdi
