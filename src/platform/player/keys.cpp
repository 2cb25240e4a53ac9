// keys: the player's key bindings as a table, and the keys' help.
#include "keys.h"

namespace plat {

namespace {

// Which modifiers a binding asks for.
enum class Mods {
  any,          // whatever is held
  none,         // no Ctrl, Alt or system key
  alt,          // Alt
  ctrl,         // Ctrl without Alt
  no_ctrl_alt,  // neither Ctrl nor Alt
};

// The symbol is compared exactly, so a letter here has to be lower-case, as KeyPress gives it. A
// false `keypad` takes the key from either place; true narrows the row to the keypad.
struct Binding {
  const char* symbol;
  bool keypad;  // only the keypad's key of that symbol
  Mods mods;
  PlayerKey action;
};

// First match wins.
constexpr Binding kBindings[] = {
    {"F11", false, Mods::any, PlayerKey::fullscreen},
    {"Enter", false, Mods::alt, PlayerKey::fullscreen},
    {"F12", false, Mods::any, PlayerKey::screenshot},
    {"F1", false, Mods::any, PlayerKey::help},
    {"Tab", false, Mods::no_ctrl_alt, PlayerKey::overlay},
    {"+", true, Mods::any, PlayerKey::volume_up},
    {"-", true, Mods::any, PlayerKey::volume_down},
    {"q", false, Mods::ctrl, PlayerKey::quit},
    {"h", false, Mods::none, PlayerKey::help},
    {"p", false, Mods::none, PlayerKey::pause},
    {"q", false, Mods::none, PlayerKey::quit},
    {"m", false, Mods::none, PlayerKey::mute},
    {"r", false, Mods::none, PlayerKey::restart},
    {"c", false, Mods::none, PlayerKey::crt},
    {"+", false, Mods::none, PlayerKey::volume_up},
    {"=", false, Mods::none, PlayerKey::volume_up},
    {"-", false, Mods::none, PlayerKey::volume_down},
    {" ", false, Mods::none, PlayerKey::pause},
    {".", false, Mods::none, PlayerKey::step_forward},
    {",", false, Mods::none, PlayerKey::step_back},
    {"ArrowLeft", false, Mods::no_ctrl_alt, PlayerKey::seek_back},
    {"ArrowRight", false, Mods::no_ctrl_alt, PlayerKey::seek_forward},
    {"Home", false, Mods::no_ctrl_alt, PlayerKey::start},
    {"1", false, Mods::none, PlayerKey::picture},
    {"2", false, Mods::none, PlayerKey::object},
    {"3", false, Mods::none, PlayerKey::credits},
    {"l", false, Mods::none, PlayerKey::loop},
};

bool held_as_asked(Mods mods, const KeyPress& k) {
  switch (mods) {
    case Mods::any:
      return true;
    case Mods::none:
      return !k.alt && !k.ctrl && !k.system;
    case Mods::alt:
      return k.alt;
    case Mods::ctrl:
      // With Alt held too this is false, so Ctrl+Alt+Q matches neither row for q and gives
      // PlayerKey::none. On Windows AltGr commonly arrives as Ctrl plus Alt, so AltGr+Q does not
      // quit either.
      return k.ctrl && !k.alt;
    case Mods::no_ctrl_alt:
      return !k.alt && !k.ctrl;
  }
  return false;
}

}  // namespace

// These are the keys move_from() has a case for, so a key added to one switch belongs in the other
// too. R is absent, since it starts a new run instead of moving to a place in this one.
bool is_move(PlayerKey key) {
  switch (key) {
    case PlayerKey::step_forward:
    case PlayerKey::step_back:
    case PlayerKey::seek_back:
    case PlayerKey::seek_forward:
    case PlayerKey::start:
    case PlayerKey::picture:
    case PlayerKey::object:
    case PlayerKey::credits:
      return true;
    default:
      return false;
  }
}

// Toggles such as pause, mute and help stay out: repeated by a held key, they would flip on and
// off.
bool repeats(PlayerKey key) {
  switch (key) {
    case PlayerKey::volume_up:
    case PlayerKey::volume_down:
    case PlayerKey::step_forward:
    case PlayerKey::step_back:
    case PlayerKey::seek_back:
    case PlayerKey::seek_forward:
      return true;
    default:
      return false;
  }
}

// `to` stays empty when the key has no case here or the timeline lacks the scene asked for, and an
// empty `to` becomes no move. Seeks and steps count from `now` and so need it; Home and the scene
// keys work without a current place.
std::optional<Move> move_from(PlayerKey key, const Timeline& t, const std::optional<Place>& now) {
  std::optional<Place> to;
  const char* name = "a seek";
  switch (key) {
    case PlayerKey::seek_back:
    case PlayerKey::seek_forward:
      if (now) to = t.moved(*now, key == PlayerKey::seek_back ? -kSeekSeconds : kSeekSeconds);
      break;
    case PlayerKey::step_forward:
    case PlayerKey::step_back:
      if (now) to = key == PlayerKey::step_forward ? t.after(*now) : t.before(*now);
      name = "a frame step";
      break;
    case PlayerKey::start:
      to = t.first();
      name = "Home";
      break;
    case PlayerKey::picture:
    case PlayerKey::object:
    case PlayerKey::credits: {
      const Place scene{key == PlayerKey::picture  ? Place::Stage::picture
                        : key == PlayerKey::object ? Place::Stage::object
                                                   : Place::Stage::wait,
                        0};
      if (t.contains(scene)) to = scene;
      name = "a scene key";
      break;
    }
    default:
      break;
  }
  if (!to) return std::nullopt;
  return Move{*to, name};
}

// Escape is tested ahead of the table, which has no row for it, so with the help closed it falls
// through to none. For the rest the place of a key can decide: Ctrl with + on the keypad turns the
// volume up, while Ctrl with + on the main keys fails both + rows and gives none.
PlayerKey player_key(const KeyPress& key, bool help_open) {
  if (help_open && key.symbol == "Escape") return PlayerKey::close_help;
  for (const Binding& b : kBindings) {
    if (key.symbol == b.symbol && (!b.keypad || key.keypad) && held_as_asked(b.mods, key)) return b.action;
  }
  return PlayerKey::none;
}

const std::vector<KeyHelp>& key_help() {
  // Built on the first call and kept, so the returned reference stays valid. The rows are text
  // only and separate from kBindings: a changed binding needs its row here changed by hand. A
  // trailing false marks a key the page does not offer.
  static const std::vector<KeyHelp> rows = {
      {"Escape", "shorten the demo (each scene, then the credits' wait), or close the keys"},
      {"F1, H", "show or hide the keys (the demo pauses while they show)"},
      {"Space, P", "pause and resume (the sound fades out and in)"},
      {", .", "a frame back, a frame forward (and pause)"},
      {"Left, Right", "5 seconds back, 5 seconds forward"},
      {"Home", "back to the start of the same run (the same seed)"},
      {"1, 2, 3", "the picture scene, the object scene, the credits"},
      {"L", "loop: the same run again and again"},
      {"M", "mute and unmute"},
      {"+, -", "volume up and down in steps of 10 %"},
      {"R", "restart: a new run (a new seed, unless --seed gave one)"},
      {"F11, Alt+Enter", "toggle fullscreen"},
      {"F12", "save a screenshot in the pictures folder (what the window shows)", false},
      {"C", "the CRT look: auto, on, off"},
      {"Tab", "show the scene, frame, frame rate, song step and timeline"},
      {"Q, Ctrl+Q", "quit, as closing the window does (the captures end there)", false},
  };
  return rows;
}

}  // namespace plat
