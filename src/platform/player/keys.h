// keys: the player's own keys and the help's key table, shared by the window and the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../common/timeline.h"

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
  restart,
  step_forward,  // the next frame, paused
  step_back,     // the frame before, paused
  seek_back,     // 5 s back
  seek_forward,  // 5 s forward
  start,         // the start of the same run
  picture,       // the picture scene's start
  object,        // the object scene's start
  credits,       // the credits' start
  loop,          // the run again and again
  close_help,    // Escape while the help shows
  crt,           // the CRT look
};

// How far Left and Right move.
constexpr double kSeekSeconds = 5.0;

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

// F11 or Alt+Enter: fullscreen; F12: screenshot; Tab: overlay; F1 or H: help; Space or P: pause; Q or
// Ctrl+Q: quit; M: mute; + (or =) and -, on either keyboard: volume; R: restart; C: the CRT look; .
// and ,: a frame forward and back; Left and Right (ArrowLeft, ArrowRight): 5 s back and forward;
// Home: the start; 1, 2, 3: the scenes and the credits; L: loop. Letters, digits and signs by their
// symbol, and only without Ctrl, Alt or the system key (Ctrl+Q aside); Tab and the arrows without
// Ctrl or Alt. Escape is the demo's, but while the help shows (`help_open`) it closes the help.
PlayerKey player_key(const KeyPress& key, bool help_open = false);

// A key that moves through the run: a frame step, a seek, Home, a scene's start.
bool is_move(PlayerKey key);
// A held key repeats what it does: the volume's steps, a frame at a time, 5 s at a time.
bool repeats(PlayerKey key);

// Where a move key goes in `timeline` from `now` (the place shown, or the one a move already asked
// for), and its name for the person ("a seek", "a frame step", "Home", "a scene key"); none when
// the key goes nowhere from there.
struct Move {
  Place place;
  const char* name;
};
std::optional<Move> move_from(PlayerKey key, const Timeline& timeline, const std::optional<Place>& now);

// One row of the keys' help: the keys, what they do, and whether the page offers them too.
struct KeyHelp {
  const char* key;
  const char* meaning;
  bool page = true;
};

// The demo's Escape, then the player's keys, in the order every help lists them.
const std::vector<KeyHelp>& key_help();

}  // namespace plat
