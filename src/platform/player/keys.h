// keys: the player's own keys and the help's key table, shared by the window and the page.
#pragma once

#include <string>
#include <vector>

namespace plat {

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
  restart
};

// A key press as a host reports it: the symbol the keyboard layout gives the key, named as the
// browser names them ("p", "+", "F1", "Tab", "Enter"; a letter lower-case), whether it lies on the
// keypad, and the modifiers held.
struct KeyPress {
  std::string symbol;
  bool keypad = false;
  bool alt = false;
  bool ctrl = false;
  bool system = false;  // the system key (Windows, Command)
};

// F11 or Alt+Enter: fullscreen; F12: screenshot; Tab: overlay; F1 or H: help; P: pause; Q or Ctrl+Q:
// quit; M: mute; + (or =) and -, on either keyboard: volume; R: restart. Letters by their symbol,
// and only without Ctrl, Alt or the system key (Ctrl+Q aside); Tab without Ctrl or Alt.
PlayerKey player_key(const KeyPress& key);

// One row of the keys' help: the keys, what they do, and whether the page offers them too.
struct KeyHelp {
  const char* key;
  const char* meaning;
  bool page = true;
};

// The demo's Escape, then the player's keys, in the order every help lists them.
const std::vector<KeyHelp>& key_help();

}  // namespace plat
