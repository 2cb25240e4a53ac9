// options: option table, value checks and the usage text.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

#include "../platform/audio/opl2.h"

namespace app {

// Turns the command line into an Options value, or into an error message. parse_options() looks
// each option up in table(), whose rules say whether it takes a value and hold the function that
// checks and stores it. flag(), text(), number() and choice() build the common rules, and the
// parsing helpers check numbers, sizes and scripted keys. Parsing stops at the first error, with
// earlier options already stored in the caller's Options. The usage text is written by hand apart
// from the table, so a new option needs an entry in both.
const char kVersion[] = "flamecube 1.0\n";

const char kUsage[] =
    "usage: flamecube [options]\n"
    "Plays the demo in a window with sound; Escape shortens it.\n"
    "\n"
    "run:\n"
    "  --headless              no window and no audio device; a virtual clock\n"
    "  --fps N                 frames per second (default 35; 0 unpaced in a window)\n"
    "  --seed N                seed the fire's generator with N (0 to 65535) instead of the time\n"
    "  --scene S               all, picture, object or none (default all)\n"
    "  --frame-log FILE        one line per frame: scene, frame, screen CRC, palette CRC\n"
    "  --scancode S:N:CODE     from frame N of scene S (picture, object; or tick N of 'wait')\n"
    "                          the keyboard port reads CODE\n"
    "  --timedemo              headless and unpaced; prints the speed\n"
    "music:\n"
    "  --opl-core C            nuked, woody, mame or ken (default nuked)\n"
    "  --waveforms on|off      enable the chip's waveform selection (default on)\n"
    "  --song FILE             play a song file instead of the built-in song\n"
    "  --export-song FILE      write the built-in song and exit\n"
    "  --opl-log FILE          every chip register write: tick, register, value\n"
    "  --wav FILE              the run's audio as a WAV file\n"
    "  --mute                  play no sound, keep the timing\n"
    "window:\n"
    "  --scale N               window size N times 320 by 240\n"
    "  --fullscreen            start in desktop fullscreen (Alt+Enter or F11 toggles)\n"
    "  --vsync                 present on the display's refresh\n"
    "capture:\n"
    "  --video FILE.mp4        the whole run as H.264 and AAC video\n"
    "  --video-size WxH        video size (default 1600x1200)\n"
    "  --png-dir DIR           every frame as an indexed PNG\n"
    "  --png-scale N           scale those PNGs N times\n"
    "  --dro FILE              the chip's register writes as a DRO 2.0 capture\n"
    "  --vgm FILE              the same as a VGM 1.51 file\n"
    "  --help, --version\n";

namespace {

// Reads a whole decimal number from lo to hi, both included. `out` is written only on success, so
// a caller's value survives a bad text.
bool parse_int(const std::string& s, long lo, long hi, long& out) {
  long v = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  // from_chars stops at the first character it cannot use, so comparing ptr with the end refuses
  // "35x". A leading space or plus sign fails too, and a number too large for long comes back as
  // an error in ec.
  if (ec != std::errc{} || ptr != end || s.empty() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Splits at the first two colons: "object:100:1" gives the stage "object", at 100 and code 1. A
// third colon stays in the last part, where parse_int() refuses it. The key may be half filled on
// failure, so callers pass a temporary.
bool parse_scancode(const std::string& s, plat::ScriptedKey& key) {
  const auto a = s.find(':');
  const auto b = a == std::string::npos ? a : s.find(':', a + 1);
  if (b == std::string::npos) return false;
  key.stage = s.substr(0, a);
  if (!plat::is_stage_name(key.stage)) return false;
  long at = 0;
  long code = 0;
  if (!parse_int(s.substr(a + 1, b - a - 1), 0, 0xFFFFFFFFL, at)) return false;
  if (!parse_int(s.substr(b + 1), 0, 255, code)) return false;
  key.at = static_cast<uint32_t>(at);
  key.code = static_cast<uint8_t>(code);
  return true;
}

// "1600x1200" splits at the small x into 1600 and 1200. Both numbers must pass before w or h
// changes, so a refused size leaves the old one whole.
bool parse_size(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  long lw = 0;
  long lh = 0;
  if (!parse_int(s.substr(0, x), 16, 7680, lw) || !parse_int(s.substr(x + 1), 16, 4320, lh)) return false;
  if (lw % 2 != 0 || lh % 2 != 0) return false;  // yuv420p wants even sizes
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

using Setter = std::function<bool(Options&, const std::string&)>;

// takes_value tells parse_options() whether to fetch a value before it calls `set`. `set` returns
// false for a bad value, which ends the parsing.
struct OptionRule {
  bool takes_value;
  Setter set;
};

OptionRule flag(bool Options::*field) {
  // The assignment's own result, true, is returned, so a flag cannot fail.
  return {false, [field](Options& o, const std::string&) { return o.*field = true; }};
}

// An empty value, as in --wav=, is refused: the outputs test for an empty path to see whether the
// option was given.
OptionRule text(std::string Options::*field) {
  return {true, [field](Options& o, const std::string& v) {
            o.*field = v;
            return !v.empty();
          }};
}

OptionRule number(int Options::*field, long lo, long hi) {
  return {true, [field, lo, hi](Options& o, const std::string& v) {
            long n = 0;
            // The range is checked on the long, so the narrowing below loses nothing as long as
            // the rule's limits fit an int.
            if (!parse_int(v, lo, hi, n)) return false;
            o.*field = static_cast<int>(n);
            return true;
          }};
}

// The lambda keeps its own copy of the list, because the rule outlives the list passed in. The
// value is stored before it is checked; a refused one stays in the field, but the false result
// stops the parsing.
OptionRule choice(std::string Options::*field, const std::vector<std::string>& allowed) {
  return {true, [field, allowed](Options& o, const std::string& v) {
            o.*field = v;
            return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
          }};
}

// Built on the first call and kept. Lookup is by exact name, so shortened options are unknown.
// Repeating an option that holds a single value replaces the earlier one.
const std::map<std::string, OptionRule>& table() {
  static const std::map<std::string, OptionRule> rules = {
      {"--headless", flag(&Options::headless)},
      {"--fps", number(&Options::fps, 0, 1000)},
      {"--seed",
       {true,
        [](Options& o, const std::string& v) {
          long n = 0;
          if (!parse_int(v, 0, 65535, n)) return false;
          // A separate mark is needed because 0 is a valid seed and cannot stand for "none given".
          o.seeded = true;
          o.seed = static_cast<uint16_t>(n);
          return true;
        }}},
      {"--scene", choice(&Options::scene, {"all", "picture", "object", "none"})},
      {"--frame-log", text(&Options::frame_log)},
      {"--scancode",
       {true,
        [](Options& o, const std::string& v) {
          plat::ScriptedKey key;
          if (!parse_scancode(v, key)) return false;
          // Keys are appended, so the option can be repeated and the keys stay in command-line
          // order.
          o.scancodes.push_back(key);
          return true;
        }}},
      {"--help", flag(&Options::help)},
      {"--version", flag(&Options::version)},
      {"--timedemo", flag(&Options::timedemo)},
      {"--opl-core", choice(&Options::opl_core, plat::opl_core_names())},
      {"--waveforms",
       {true,
        [](Options& o, const std::string& v) {
          o.waveforms = v == "on";
          return v == "on" || v == "off";
        }}},
      {"--song", text(&Options::song)},
      {"--export-song", text(&Options::export_song)},
      {"--opl-log", text(&Options::opl_log)},
      {"--wav", text(&Options::wav)},
      {"--mute", flag(&Options::mute)},
      {"--scale", number(&Options::scale, 1, 16)},
      {"--fullscreen", flag(&Options::fullscreen)},
      {"--vsync", flag(&Options::vsync)},
      {"--video", text(&Options::video)},
      {"--video-size",
       {true, [](Options& o, const std::string& v) { return parse_size(v, o.video_width, o.video_height); }}},
      {"--png-dir", text(&Options::png_dir)},
      {"--png-scale", number(&Options::png_scale, 1, 16)},
      {"--dro", text(&Options::dro)},
      {"--vgm", text(&Options::vgm)},
  };
  return rules;
}

}  // namespace

// Returns an empty string on success, otherwise the message to show. Starts at 1, as argv[0] is
// the program's name.
std::string parse_options(int argc, const char* const* argv, Options& out) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i] != nullptr ? argv[i] : "";
    std::string value;
    bool inline_value = false;
    // Only names starting with two dashes are split, and only at the first equals sign, so
    // --wav=a=b.wav keeps a=b.wav as its value.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    const auto it = table().find(name);
    if (it == table().end()) return "unknown option: " + name;
    const OptionRule& rule = it->second;
    if (rule.takes_value && !inline_value) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) return "option " + name + " needs a value";
      // The next argument is taken whatever it looks like, so a lone dash works as a file name.
      // Advancing i keeps it from being read as an option itself.
      value = argv[++i];
    } else if (!rule.takes_value && inline_value) {
      return "option " + name + " takes no value";
    }
    if (!rule.set(out, value)) return "bad value for " + name + ": " + value;
  }
  return "";
}

}  // namespace app
