#include "user/keyboard.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace win16::user {
namespace {

// Bit 0x80: down now; bit 0x01: pressed since GetAsyncKeyState last asked.
std::array<std::atomic<uint8_t>, 256> g_async{};
// The key state as of the last input message taken (GetKeyState): 0x80
// down, 0x01 toggled.
std::array<uint8_t, 256> g_keys{};

bool is_key(int vkey) {
    return vkey > 0 && vkey <= 255;
}

} // namespace

void note_async_key(int vkey, bool down) {
    if (!is_key(vkey))
        return;
    g_async[vkey].store(down ? 0x81 : (g_async[vkey].load() & 0x01));
}

void update_key_state(int vkey, bool down) {
    if (!is_key(vkey))
        return;
    if (down) {
        if (!(g_keys[vkey] & 0x80))
            g_keys[vkey] ^= 0x01;
        g_keys[vkey] |= 0x80;
    } else {
        g_keys[vkey] &= static_cast<uint8_t>(~0x80);
    }
}

bool key_down(int vkey) {
    return is_key(vkey) && (g_keys[vkey] & 0x80) != 0;
}

void forget_held_keys() {
    for (int vk = 0; vk < 256; ++vk) {
        g_keys[vk] &= 0x01;
        g_async[vk].store(0);
    }
}

namespace {

// The punctuation keys' characters without and with Shift.
struct Punctuation {
    int vkey;
    char plain;
    char shifted;
};
constexpr Punctuation kPunctuation[] = {
    {kVkOemSemicolon, ';', ':'},    {kVkOemEquals, '=', '+'},      {kVkOemComma, ',', '<'},
    {kVkOemMinus, '-', '_'},        {kVkOemPeriod, '.', '>'},      {kVkOemSlash, '/', '?'},
    {kVkOemBackquote, '`', '~'},    {kVkOemLeftBracket, '[', '{'}, {kVkOemBackslash, '\\', '|'},
    {kVkOemRightBracket, ']', '}'}, {kVkOemQuote, '\'', '"'},
};

} // namespace

int character_of_key(WPARAM vkey) {
    bool shift = (g_keys[VK_SHIFT] & 0x80) != 0;
    bool caps = (g_keys[VK_CAPITAL] & 0x01) != 0;
    bool ctrl = (g_keys[VK_CONTROL] & 0x80) != 0;
    if (vkey >= 'A' && vkey <= 'Z') {
        if (ctrl)
            return static_cast<int>(vkey - 'A' + 1);
        return (shift != caps) ? static_cast<int>(vkey) : static_cast<int>(vkey - 'A' + 'a');
    }
    if (vkey >= '0' && vkey <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vkey - '0'] : static_cast<int>(vkey);
    }
    if (vkey >= VK_NUMPAD0 && vkey <= VK_NUMPAD9)
        return static_cast<int>('0' + vkey - VK_NUMPAD0);
    for (const Punctuation& p : kPunctuation)
        if (vkey == static_cast<WPARAM>(p.vkey))
            return shift ? p.shifted : p.plain;
    switch (vkey) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        return 0;
    }
}

} // namespace win16::user

using namespace win16::user;

extern "C" {

int GetAsyncKeyState(int vkey) {
    if (vkey <= 0 || vkey > 255)
        return 0;
    uint8_t v = g_async[vkey].load();
    // The "pressed since the last call" bit is consumed by asking.
    g_async[vkey].store(static_cast<uint8_t>(v & 0x80));
    int r = (v & 0x80) ? 0x8000 : 0;
    if (v & 0x01)
        r |= 1;
    return static_cast<int16_t>(r);
}

int GetKeyState(int vkey) {
    if (vkey <= 0 || vkey > 255)
        return 0;
    int r = (g_keys[vkey] & 0x80) ? 0x8000 : 0;
    if (g_keys[vkey] & 0x01)
        r |= 1;
    return static_cast<int16_t>(r);
}

} // extern "C"
