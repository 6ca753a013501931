// The SDL screen's keys as programs see them: each SDL key code's virtual
// key, and the characters TranslateMessage makes of it with and without
// Shift on the US layout the punctuation codes stand for.
#include <gtest/gtest.h>

#include <vector>

#include "display/sdl/keys.h"
#include "testing/harness.h"
#include "win16/user.h"

namespace win16::testing {
namespace {

struct Key {
    SDL_Keycode sdl;
    int vkey;    // 0: no key a Win16 program sees
    int plain;   // WM_CHAR without Shift, 0 for none
    int shifted; // WM_CHAR with Shift held
};

const Key kKeys[] = {
    {SDLK_a, 'A', 'a', 'A'},
    {SDLK_m, 'M', 'm', 'M'},
    {SDLK_z, 'Z', 'z', 'Z'},
    {SDLK_0, '0', '0', ')'},
    {SDLK_1, '1', '1', '!'},
    {SDLK_2, '2', '2', '@'},
    {SDLK_5, '5', '5', '%'},
    {SDLK_6, '6', '6', '^'},
    {SDLK_9, '9', '9', '('},
    {SDLK_SEMICOLON, 0xBA, ';', ':'},
    {SDLK_EQUALS, 0xBB, '=', '+'},
    {SDLK_COMMA, 0xBC, ',', '<'},
    {SDLK_MINUS, 0xBD, '-', '_'},
    {SDLK_PERIOD, 0xBE, '.', '>'},
    {SDLK_SLASH, 0xBF, '/', '?'},
    {SDLK_BACKQUOTE, 0xC0, '`', '~'},
    {SDLK_LEFTBRACKET, 0xDB, '[', '{'},
    {SDLK_BACKSLASH, 0xDC, '\\', '|'},
    {SDLK_RIGHTBRACKET, 0xDD, ']', '}'},
    {SDLK_QUOTE, 0xDE, '\'', '"'},
    {SDLK_SPACE, VK_SPACE, ' ', ' '},
    {SDLK_RETURN, VK_RETURN, '\r', '\r'},
    {SDLK_KP_ENTER, VK_RETURN, '\r', '\r'},
    {SDLK_TAB, VK_TAB, '\t', '\t'},
    {SDLK_BACKSPACE, VK_BACK, '\b', '\b'},
    {SDLK_ESCAPE, VK_ESCAPE, 27, 27},
    {SDLK_KP_0, VK_NUMPAD0, '0', '0'},
    {SDLK_KP_1, VK_NUMPAD0 + 1, '1', '1'},
    {SDLK_KP_9, VK_NUMPAD0 + 9, '9', '9'},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY, '*', '*'},
    {SDLK_KP_PLUS, VK_ADD, '+', '+'},
    {SDLK_KP_MINUS, VK_SUBTRACT, '-', '-'},
    {SDLK_KP_PERIOD, VK_DECIMAL, '.', '.'},
    {SDLK_KP_DIVIDE, VK_DIVIDE, '/', '/'},
    {SDLK_F1, VK_F1, 0, 0},
    {SDLK_F10, VK_F10, 0, 0},
    {SDLK_F12, VK_F12, 0, 0},
    {SDLK_LEFT, VK_LEFT, 0, 0},
    {SDLK_UP, VK_UP, 0, 0},
    {SDLK_RIGHT, VK_RIGHT, 0, 0},
    {SDLK_DOWN, VK_DOWN, 0, 0},
    {SDLK_HOME, VK_HOME, 0, 0},
    {SDLK_END, VK_END, 0, 0},
    {SDLK_PAGEUP, VK_PRIOR, 0, 0},
    {SDLK_PAGEDOWN, VK_NEXT, 0, 0},
    {SDLK_INSERT, VK_INSERT, 0, 0},
    {SDLK_DELETE, VK_DELETE, 0, 0},
    {SDLK_PAUSE, VK_PAUSE, 0, 0},
    {SDLK_PRINTSCREEN, VK_SNAPSHOT, 0, 0},
    {SDLK_LSHIFT, VK_SHIFT, 0, 0},
    {SDLK_RSHIFT, VK_SHIFT, 0, 0},
    {SDLK_LCTRL, VK_CONTROL, 0, 0},
    {SDLK_RCTRL, VK_CONTROL, 0, 0},
    {SDLK_LALT, VK_MENU, 0, 0},
    {SDLK_RALT, VK_MENU, 0, 0},
    {SDLK_CAPSLOCK, VK_CAPITAL, 0, 0},
    {SDLK_NUMLOCKCLEAR, VK_NUMLOCK, 0, 0},
    {SDLK_SCROLLLOCK, VK_SCROLL, 0, 0},
    // Keys past the ranges and keys Win16 has no code for.
    {SDLK_F13, 0, 0, 0},
    {SDLK_KP_EQUALS, 0, 0, 0},
    {SDLK_KP_00, 0, 0, 0},
    {SDLK_APPLICATION, 0, 0, 0},
    {SDLK_LGUI, 0, 0, 0},
    {SDLK_UNKNOWN, 0, 0, 0},
    {SDLK_EXCLAIM, 0, 0, 0},
    {SDLK_z + 1, 0, 0, 0},
};

TEST(SdlKeys, EachKeyCodeHasItsVirtualKey) {
    for (const Key& k : kKeys)
        EXPECT_EQ(display::virtual_key_of(k.sdl), k.vkey) << "SDL key " << k.sdl;
}

std::vector<WPARAM> g_chars;

LRESULT CALLBACK key_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR)
        g_chars.push_back(wParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(SdlKeys, TheirCharactersWithAndWithoutShift) {
    Session session;
    HTASK task = session.start_client("keys", [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = key_proc;
        wc.lpszClassName = "KeyWnd";
        RegisterClass(&wc);
        HWND window = CreateWindow("KeyWnd", "keys", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, HWND(),
                                   HMENU(), HINSTANCE(), nullptr);
        SetFocus(window);
    });
    (void)task;
    for (const Key& k : kKeys) {
        const int vkey = display::virtual_key_of(k.sdl);
        if (vkey == 0 || vkey == VK_SHIFT || vkey == VK_MENU || vkey == VK_CAPITAL ||
            vkey == VK_NUMLOCK || vkey == VK_SCROLL)
            continue; // no character, and a state of its own the next rows would inherit
        for (const bool shift : {false, true}) {
            g_chars.clear();
            if (shift)
                session.key_with(VK_SHIFT, vkey);
            else
                session.key(vkey);
            const int expected = shift ? k.shifted : k.plain;
            EXPECT_EQ(g_chars,
                      expected ? std::vector<WPARAM>{WPARAM(expected)} : std::vector<WPARAM>{})
                << "SDL key " << k.sdl << (shift ? " with Shift" : "");
        }
    }
}

} // namespace
} // namespace win16::testing
