// The keyboard: the state of each virtual key as programs see it, and the
// characters TranslateMessage makes of keys on the US layout.
//
// Two states are kept. The asynchronous one follows the raw input as it is
// put into the system queue (GetAsyncKeyState, any thread). The other moves
// with the input messages a task takes (GetKeyState), so that a program
// reading the state while it handles a key sees the state of that key's
// time; it is guarded by the system lock.
#pragma once

#include "win16/user.h"

namespace win16::user {

// The US layout's punctuation keys, by the OEM codes the screen gives them.
inline constexpr int kVkOemSemicolon = 0xBA;    // ; :
inline constexpr int kVkOemEquals = 0xBB;       // = +
inline constexpr int kVkOemComma = 0xBC;        // , <
inline constexpr int kVkOemMinus = 0xBD;        // - _
inline constexpr int kVkOemPeriod = 0xBE;       // . >
inline constexpr int kVkOemSlash = 0xBF;        // / ?
inline constexpr int kVkOemBackquote = 0xC0;    // ` ~
inline constexpr int kVkOemLeftBracket = 0xDB;  // [ {
inline constexpr int kVkOemBackslash = 0xDC;    // \ |
inline constexpr int kVkOemRightBracket = 0xDD; // ] }
inline constexpr int kVkOemQuote = 0xDE;        // ' "

// A key went down or up in the raw input (virtual keys 1 to 255).
void note_async_key(int vkey, bool down);
// An input message of the key was taken: GetKeyState follows it, and a
// key that goes down flips its toggle.
void update_key_state(int vkey, bool down);
// True while the key is down as of the last input message taken.
bool key_down(int vkey);
// The screen lost the desktop's focus: the keys held then are released
// somewhere else, so both states forget them (GetKeyState's toggles stay).
void forget_held_keys();

// The character TranslateMessage makes of a key with the current shift
// state, 0 for none (US keyboard layout).
int character_of_key(WPARAM vkey);

} // namespace win16::user
