// SDL key codes to Win16 virtual keys.
#pragma once

#include <SDL.h>

namespace win16::display {

// 0 for keys Win16 programs cannot see.
int virtual_key_of(SDL_Keycode key);

} // namespace win16::display
