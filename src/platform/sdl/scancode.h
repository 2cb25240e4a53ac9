// scancode: SDL's key positions as the scan codes a PC keyboard (set 1) sends to port 60h.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace plat {

// The set-1 make code of the key, extended keys (arrows, right Ctrl and Alt, the block above the
// arrows, keypad Enter and /) by their code after the E0 prefix; 0 for keys without one here.
uint8_t set1_code(SDL_Scancode key);
// What the data port reads after the event: the make code on a press, make code + 128 on a release.
// Keys without a code read 0x00 and 0x80, so no key but Escape reads as 1 or 129.
uint8_t port_code(SDL_Scancode key, bool pressed);

// The keys the player keeps for itself; they never reach the data port.
enum class PlayerKey {
  none,
  fullscreen,
  screenshot,
  pause,
  overlay,
  help,
  quit,
  mute,
  volume_up,
  volume_down,
  restart,
  crt
};
// F11 or Alt+Enter: fullscreen; F12: screenshot; Tab: overlay; F1 or H: help; P: pause; Q or Ctrl+Q:
// quit; M: mute; + (or =) and -, on either keyboard: volume; R: restart; C: the CRT look. Letters by the symbol the
// keyboard layout gives them, and only without Ctrl, Alt or the system key (Ctrl+Q aside).
PlayerKey player_key(const SDL_Keysym& key);

}  // namespace plat
