// scancode: SDL's key positions as the scan codes a PC keyboard (set 1) sends to port 60h.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "../player/keys.h"

namespace plat {

// The set-1 make code of the key, extended keys (arrows, right Ctrl and Alt, the block above the
// arrows, keypad Enter and /) by their code after the E0 prefix; 0 for keys without one here.
uint8_t set1_code(SDL_Scancode key);
// What the data port reads after the event: the make code on a press, make code + 128 on a release.
// Keys without a code read 0x00 and 0x80, so no key but Escape reads as 1 or 129.
uint8_t port_code(SDL_Scancode key, bool pressed);

// The player's key the event names, from the symbol the keyboard layout gives it (see keys.h).
// Escape is the demo's key, but while the help shows (`help_open`) it closes the help.
PlayerKey player_key(const SDL_Keysym& key, bool help_open = false);

}  // namespace plat
