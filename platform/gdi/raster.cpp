#include "gdi/raster.h"

#include <array>
#include <cstddef>
#include <utility>

namespace win16::gdi {
namespace {

// f over D alone: a 2-bit table (bit D).
template <unsigned T> inline uint32_t eval1(uint32_t d) {
    if constexpr (T == 0)
        return 0;
    else if constexpr (T == 3)
        return ~0u;
    else if constexpr (T == 2)
        return d;
    else
        return ~d;
}

// f over S and D: a 4-bit table (bit S << 1 | D).
template <unsigned T> inline uint32_t eval2(uint32_t s, uint32_t d) {
    constexpr unsigned lo = T & 3, hi = T >> 2;
    if constexpr (lo == hi)
        return eval1<lo>(d);
    else
        return (s & eval1<hi>(d)) | (~s & eval1<lo>(d));
}

// f over P, S and D: the 8-bit ternary table.
template <unsigned T> inline uint32_t eval3(uint32_t p, uint32_t s, uint32_t d) {
    constexpr unsigned lo = T & 15, hi = T >> 4;
    if constexpr (lo == hi)
        return eval2<lo>(s, d);
    else
        return (p & eval2<hi>(s, d)) | (~p & eval2<lo>(s, d));
}

template <unsigned T>
void combine(uint32_t* dest, const uint32_t* source, const uint32_t* pattern8, int phase,
             int count) {
    constexpr uint8_t code = T;
    if constexpr (rop_uses_source(code)) {
        for (int i = 0; i < count; ++i)
            dest[i] = eval3<T>(pattern8[(phase + i) & 7], source[i], dest[i]) & 0xFFFFFF;
    } else {
        (void)source;
        for (int i = 0; i < count; ++i)
            dest[i] = eval3<T>(pattern8[(phase + i) & 7], 0, dest[i]) & 0xFFFFFF;
    }
}

template <std::size_t... I>
constexpr std::array<RowCombiner, 256> make_table(std::index_sequence<I...>) {
    return {&combine<I>...};
}

constexpr std::array<RowCombiner, 256> combiners = make_table(std::make_index_sequence<256>{});

} // namespace

RowCombiner row_combiner(uint8_t code) {
    return combiners[code];
}

uint32_t apply_rop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t dest) {
    uint32_t result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1))
            continue;
        uint32_t term = ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) &
                        ((i & 1) ? dest : ~dest);
        result |= term;
    }
    return result & 0xFFFFFF;
}

} // namespace win16::gdi
