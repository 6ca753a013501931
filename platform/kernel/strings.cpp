// lstr* and the Windows-1252 case mapping.
#include "kernel/internal.h"

#include <win16/kernel.h>

#include <cstring>

namespace {

unsigned char upper_1252(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A:
        return 0x8A; // s caron
    case 0x9C:
        return 0x8C; // oe
    case 0x9E:
        return 0x8E; // z caron
    case 0xFF:
        return 0x9F; // y diaeresis
    default:
        return c;
    }
}

unsigned char lower_1252(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

bool is_small_value(LPCSTR p) {
    return reinterpret_cast<uintptr_t>(p) <= 0xFFFF;
}

} // namespace

LPSTR lstrcpy(LPSTR destination, LPCSTR source) {
    if (!destination)
        return nullptr;
    if (!source)
        source = "";
    std::memmove(destination, source, std::strlen(source) + 1);
    return destination;
}

LPSTR lstrcpyn(LPSTR destination, LPCSTR source, int size) {
    if (!destination || size <= 0)
        return destination;
    if (!source)
        source = "";
    int i = 0;
    for (; i < size - 1 && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = '\0';
    return destination;
}

LPSTR lstrcat(LPSTR destination, LPCSTR source) {
    if (!destination)
        return nullptr;
    if (source)
        std::memmove(destination + std::strlen(destination), source, std::strlen(source) + 1);
    return destination;
}

int lstrlen(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        const int cx = lower_1252(*x), cy = lower_1252(*y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (!cx)
            return 0;
    }
}

int lstrcmp(LPCSTR a, LPCSTR b) {
    if (const int folded = lstrcmpi(a, b))
        return folded;
    // Equal but for case: the first letter that differs decides, lower case
    // first.
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (; *x; ++x, ++y) {
        if (*x != *y)
            return lower_1252(*x) == *x ? -1 : 1;
    }
    return 0;
}

LPSTR AnsiUpper(LPSTR text) {
    if (is_small_value(text))
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(
            upper_1252(static_cast<unsigned char>(reinterpret_cast<uintptr_t>(text)))));
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        *p = upper_1252(*p);
    return text;
}

LPSTR AnsiLower(LPSTR text) {
    if (is_small_value(text))
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(
            lower_1252(static_cast<unsigned char>(reinterpret_cast<uintptr_t>(text)))));
    for (auto* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        *p = lower_1252(*p);
    return text;
}

namespace win16::kernel {
// For the other parts of the kernel: case-insensitive comparison of names.
bool names_equal(const char* a, const char* b) {
    return lstrcmpi(a, b) == 0;
}
} // namespace win16::kernel
