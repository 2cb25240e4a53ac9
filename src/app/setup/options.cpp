// options: option table, value checks and the usage text.
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

#include "../../platform/audio/opl2.h"
#include "clip_point.h"
#include "help.h"
#include "run_setup.h"

namespace app {

namespace {

// Parses the command line and a web address's query into Options and prints the help, all from one
// table. Each entry pairs an option's text with a rule whose set function checks and stores a
// value. parse_options stops at the first error; parse_address admits only entries with an address
// key and gathers its errors. Placeholders in the help are filled from the rules and a default
// Options when the table is built. Setters write straight into the caller's Options, some before
// they check, so a failed parse can leave it partly changed.
bool parse_int(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
  int64_t v = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc{} || ptr != end || s.empty() || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool parse_scancode(const std::string& s, plat::ScriptedKey& key) {
  const auto a = s.find(':');
  // Without a first colon b is npos too, so one test covers both. For "wait:40:1", a is 4 and b is
  // 7, giving the stage "wait", at 40 and code 1; a third colon would land in the code and be
  // refused as a number.
  const auto b = a == std::string::npos ? a : s.find(':', a + 1);
  if (b == std::string::npos) return false;
  key.stage = s.substr(0, a);
  if (!plat::is_stage_name(key.stage)) return false;
  int64_t at = 0;
  int64_t code = 0;
  // The limits here and on the next line are those of the fields, so the casts below lose nothing.
  if (!parse_int(s.substr(a + 1, b - a - 1), 0, 0xFFFFFFFF, at)) return false;
  if (!parse_int(s.substr(b + 1), 0, 255, code)) return false;
  key.at = static_cast<uint32_t>(at);
  key.code = static_cast<uint8_t>(code);
  return true;
}

constexpr int64_t kMinVideoSide = 16;
// The largest video: a frame H.264's level 5.1 allows, within which the encoder's bounded threads
// and look-ahead keep the export under 1 GB (1.5 GB at 4:4:4).
constexpr int64_t kMaxVideoWidth = 3840;
constexpr int64_t kMaxVideoHeight = 2400;

std::string size_text(int64_t w, int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Built from the limits that parse_size checks; the help and the error message both use it.
std::string even_sizes() {
  return "even, " + size_text(kMinVideoSide, kMinVideoSide) + " to " + size_text(kMaxVideoWidth, kMaxVideoHeight);
}

// w and h are written only after both sides pass, so a refused size leaves the previous one in
// place. 1601x1200 is within the limits but fails as odd.
bool parse_size(const std::string& s, int& w, int& h) {
  const auto x = s.find('x');
  if (x == std::string::npos) return false;
  int64_t lw = 0;
  int64_t lh = 0;
  if (!parse_int(s.substr(0, x), kMinVideoSide, kMaxVideoWidth, lw) ||
      !parse_int(s.substr(x + 1), kMinVideoSide, kMaxVideoHeight, lh))
    return false;
  if (lw % 2 != 0 || lh % 2 != 0) return false;  // yuv420p wants even sizes
  w = static_cast<int>(lw);
  h = static_cast<int>(lh);
  return true;
}

using Setter = std::function<bool(Options&, const std::string&)>;

using Shower = std::function<std::string(const Options&)>;

// set returns false for a value it refuses, and the caller words the message from allowed. A
// flag's set ignores the text it is given.
struct OptionRule {
  bool takes_value;
  Setter set;
  std::string allowed = "";  // what a bad value's message says is allowed
  Shower shown = nullptr;    // the option's value as written: the help's "{default}"
};

// A row of the table as written: its help may hold "{default}", "{allowed}", "{video}" (the
// default video size) and "{sizes}" (the video sizes allowed).
struct OptionRow {
  const char* name;
  const char* value;
  const char* group;
  const char* help;
  const char* address = "";
};

struct OptionEntry {
  OptionRow row;
  OptionRule rule;
  OptionDoc doc = {};  // the row with its help filled in
};

OptionRule flag(bool Options::*field) {
  // The assignment's own value, true, doubles as the success result.
  return {false, [field](Options& o, const std::string&) { return o.*field = true; }};
}

OptionRule off(bool Options::*field) {
  return {false, [field](Options& o, const std::string&) {
            // Returns true separately, since the value just assigned is false and would read as a
            // refusal.
            o.*field = false;
            return true;
          }};
}

OptionRule text(std::string Options::*field) {
  return {true,
          [field](Options& o, const std::string& v) {
            // The field is assigned even when the value is empty, but the false returned then ends
            // parse_options with an error.
            o.*field = v;
            return !v.empty();
          },
          "a name"};
}

std::string range(int64_t lo, int64_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

OptionRule number(int Options::*field, int64_t lo, int64_t hi) {
  // The closures hold the member pointer and limits by value, as they outlive this call. The same
  // limits make the message, and they must fit an int for the cast below to be exact.
  return {true,
          [field, lo, hi](Options& o, const std::string& v) {
            int64_t n = 0;
            if (!parse_int(v, lo, hi, n)) return false;
            o.*field = static_cast<int>(n);
            return true;
          },
          range(lo, hi), [field](const Options& o) { return std::to_string(o.*field); }};
}

// "a, b or c"
std::string one_of(const std::vector<std::string>& allowed) {
  std::string out;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // The last item is joined by "or", the earlier ones by commas: three items give "sharp,
    // integer or smooth", two give "on or off".
    if (i > 0) out += i + 1 == allowed.size() ? " or " : ", ";
    out += allowed[i];
  }
  return out;
}

OptionRule choice(std::string Options::*field, const std::vector<std::string>& allowed) {
  return {true,
          [field, allowed](Options& o, const std::string& v) {
            o.*field = v;
            return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
          },
          one_of(allowed), [field](const Options& o) { return o.*field; }};
}

// Help text with "{default}" (the value of a default Options) and "{allowed}" (the rule's values)
// filled in, so that neither is written twice.
std::string filled(std::string help, const OptionRule& rule) {
  const auto fill = [&help](const std::string& key, const std::string& value) {
    // The search goes on after the inserted value, so a value that contained its own key would not
    // be expanded forever.
    for (auto at = help.find(key); at != std::string::npos; at = help.find(key, at + value.size()))
      help.replace(at, key.size(), value);
  };
  // A rule without shown leaves "{default}" standing in the help, so only rows whose rule has one
  // may use it.
  if (rule.shown) fill("{default}", rule.shown(Options{}));
  fill("{allowed}", rule.allowed);
  fill("{video}", size_text(plat::kDefaultVideoWidth, plat::kDefaultVideoHeight));
  fill("{sizes}", even_sizes());
  return help;
}

OptionRule clip_point(std::string Options::*field) {
  return {true,
          [field](Options& o, const std::string& v) {
            // Only the form is checked here and the text is kept; which place it means depends on
            // the run's timeline, which resolve_clip_point needs.
            ClipPoint point;
            o.*field = v;
            return parse_clip_point(v, point);
          },
          "seconds (75, 1:15.5), picture:N, object:N or wait:TICK"};
}

// The option table: the parser, --help and the manual page all read it, in this order.
const std::vector<OptionEntry>& entries() {
  // Built once, on first use, and never changed afterwards, so pointers into it, such as those
  // find_rule returns, stay valid.
  static const std::vector<OptionEntry> rows = [] {
    std::vector<OptionEntry> table = {
        {{"--headless", "", "run", "no window and no audio device; a virtual clock"}, flag(&Options::headless)},
        {{"--fps", "N", "run",
          "frames per second (default {default}; 0 unpaced in a window): the\nmachine's speed, so the music plays "
          "faster or slower too",
          "fps"},
         number(&Options::fps, 0, 1000)},
        {{"--seed", "N", "run", "seed the fire's generator with N ({allowed}) instead of the time", "seed"},
         {true,
          [](Options& o, const std::string& v) {
            int64_t n = 0;
            if (!parse_int(v, 0, 65535, n)) return false;
            // seeded tells an explicit seed of 0 from no seed at all.
            o.seeded = true;
            o.seed = static_cast<uint16_t>(n);
            return true;
          },
          "0 to 65535"}},
        {{"--scene", "S", "run", "{allowed} (default {default})", "scene"}, choice(&Options::scene, scene_names())},
        {{"--frame-log", "FILE", "run", "one line per frame: scene, frame, screen CRC, palette CRC"},
         text(&Options::frame_log)},
        {{"--scancode", "S:N:CODE", "run",
          "from frame N of scene S (picture, object; or tick N of 'wait')\nthe keyboard port reads CODE"},
         {true,
          [](Options& o, const std::string& v) {
            plat::ScriptedKey key;
            if (!parse_scancode(v, key)) return false;
            // Repeated --scancode options add up, where other options given twice keep the last
            // value.
            o.scancodes.push_back(key);
            return true;
          },
          "S:N:CODE, S picture, object or wait, CODE 0 to 255"}},
        {{"--timedemo", "", "run", "headless and unpaced; prints the speed"}, flag(&Options::timedemo)},
        {{"--opl-core", "C", "music", "{allowed} (default {default})", "core"},
         choice(&Options::opl_core, plat::opl_core_names())},
        {{"--waveforms", "on|off", "music", "enable the chip's waveform selection (default {default})"},
         {true,
          [](Options& o, const std::string& v) {
            // Any text but "on" stores false here; the next line then decides whether it was
            // really "off" or a bad value.
            o.waveforms = v == "on";
            return v == "on" || v == "off";
          },
          "on or off", [](const Options& o) { return std::string(o.waveforms ? "on" : "off"); }}},
        {{"--song", "FILE", "music", "play a song file instead of the built-in song (read once)"},
         text(&Options::song)},
        {{"--export-song", "FILE", "music", "write the built-in song and exit (alone: with no other output)"},
         text(&Options::export_song)},
        {{"--opl-log", "FILE", "music", "every chip register write: tick, register, value"}, text(&Options::opl_log)},
        {{"--wav", "FILE", "music", "the run's audio as a WAV file"}, text(&Options::wav)},
        {{"--mute", "", "music", "play no sound, keep the timing", "mute"}, flag(&Options::mute)},
        {{"--scale", "N", "window", "window size N times 320 by 240"}, number(&Options::scale, 1, 16)},
        {{"--fullscreen", "", "window", "start in fullscreen (Alt+Enter or F11 toggles)"}, flag(&Options::fullscreen)},
        {{"--vsync", "", "window", "present on the display's refresh"}, flag(&Options::vsync)},
        {{"--scaling", "S", "window",
          "sharp (whole multiples, then smooth to fit; the default), integer\n(exact pixels, black bars) or smooth; "
          "remembered"},
         choice(&Options::scaling, {"sharp", "integer", "smooth"})},
        {{"--renderer", "R", "window",
          "who scales the picture: auto (the processor when OpenGL runs in\nsoftware, else the GPU; the default), "
          "cpu or gpu"},
         choice(&Options::renderer, {"auto", "cpu", "gpu"})},
        {{"--crt", "auto|on|off", "window",
          "a VGA monitor's look: its 400 lines, mask and glow; auto (where each\n"
          "line gets 3 screen rows or more; the default), on or off; C cycles it;\n"
          "remembered. on: PNG frames and MP4 video get it too (1600x1200)",
          "crt"},
         choice(&Options::crt, {"auto", "on", "off"})},
        {{"--crt-mask", "M", "window",
          "the look's phosphors: grille (an aperture grille; the default) or\nshadow (a shadow mask); remembered",
          "crt-mask"},
         choice(&Options::crt_mask, {"grille", "shadow"})},
        {{"--screenshot-raw", "", "window",
          "F12 saves the 320x200 frame as it is, with its pixel shape\n(default: 4:3 at {video})"},
         flag(&Options::screenshot_raw)},
        {{"--pause-on-focus-loss", "", "window", "pause while the window is not in front"},
         flag(&Options::pause_on_focus_loss)},
        {{"--no-hints", "", "window", "no \"F1 help\" in the window's first seconds"}, off(&Options::hints)},
        {{"--loop", "", "window", "play the same run again and again (L toggles it); not with a\ncapture"},
         flag(&Options::loop)},
        {{"--no-config", "", "window",
          "neither read nor write the remembered settings\n($XDG_CONFIG_HOME/flamecube/settings.conf; on "
          "Windows\n%APPDATA%\\flamecube\\settings.conf)"},
         off(&Options::config)},
        {{"--video", "FILE.mp4|.mkv", "capture",
          "the whole run as video: FILE.mp4 is H.264 and AAC;\n"
          "FILE.mkv is lossless: FFV1 RGB at 640x400 (pixels\n"
          "stored as 5:6) and FLAC"},
         text(&Options::video)},
        {{"--video-size", "WxH", "capture",
          "MP4 size, {sizes} (default\n"
          "{video}); memory is bounded by at most 4 encoder\n"
          "threads (2 above 8 million samples a frame) and 8\n"
          "frames of look-ahead: about 280 MB at the default\n"
          "size, 850 MB at the largest"},
         {true,
          [](Options& o, const std::string& v) {
            // Records that a size was asked for, which the numbers alone cannot tell when someone
            // gives the default size.
            o.video_size_given = true;
            return parse_size(v, o.video_width, o.video_height);
          },
          "WxH, " + even_sizes()}},
        {{"--video-chroma", "420|444", "capture",
          "MP4 colour resolution, 420 (default) or 444: 444\n"
          "keeps the red edges sharp and needs about 1.6 times\n"
          "the memory (1.5 GB at the largest size); some\n"
          "players cannot play it"},
         choice(&Options::video_chroma, {"420", "444"})},
        {{"--png-dir", "DIR", "capture",
          "every frame as an indexed PNG (DIR is made if missing;\nits parent must exist)"},
         text(&Options::png_dir)},
        {{"--png-scale", "N", "capture", "scale those PNGs N times"}, number(&Options::png_scale, 1, 16)},
        {{"--dro", "FILE", "capture", "the chip's register writes as a DRO 2.0 capture"}, text(&Options::dro)},
        {{"--vgm", "FILE", "capture", "the same as a VGM 1.51 file"}, text(&Options::vgm)},
        {{"--gif", "FILE.gif", "capture",
          "the run (or --from to --to) as a looping GIF at 640x400:\nevery frame exact, graphics pixels doubled, the "
          "credits'\ntext screen; delays in hundredths keep the frame rate"},
         text(&Options::gif)},
        {{"--from", "T", "capture",
          "the captures begin at T: seconds of the run at its frame rate\n(75, 1:15.5), or picture:N, object:N, "
          "wait:TICK (the credits'\nwait, in ticks as --scancode counts them)"},
         clip_point(&Options::from)},
        {{"--to", "T", "capture", "the captures end after T (T included)"}, clip_point(&Options::to)},
        {{"--help", "", "", "the options, the window's keys and the exit statuses"}, flag(&Options::help)},
        {{"--version", "", "", "the version and the libraries in use"}, flag(&Options::version)},
    };
    // Done once the rows exist, as each help text draws on its own finished rule. The doc's other
    // fields point at the same literals as the row.
    for (OptionEntry& e : table)
      e.doc = {e.row.name, e.row.value, e.row.group, filled(e.row.help, e.rule), e.row.address};
    return table;
  }();
  return rows;
}

// "-" is standard output and "-5" a number; anything else that starts with '-' is taken for an option.
bool looks_like_option(const std::string& value) {
  // A lone "-" is a usable value, being the name for standard input or output.
  if (value.size() < 2 || value[0] != '-') return false;
  int64_t n = 0;
  // A negative number such as "-5" goes on to the option's own range check, so it gets a message
  // about the value instead of one about a missing value.
  return !parse_int(value, INT64_MIN, INT64_MAX, n);
}

const OptionRule* find_rule(const std::string& name) {
  for (const OptionEntry& e : entries()) {
    if (name == e.doc.name) return &e.rule;
  }
  return nullptr;
}

std::string bad_value(const std::string& name, const std::string& value, const OptionRule& rule) {
  return "bad value for " + name + ": " + value + (rule.allowed.empty() ? "" : " (expected " + rule.allowed + ")");
}

std::string joined(const std::vector<std::string>& items, const char* between) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : between) + item;
  return out;
}

// A value from the address as a message echoes it: quoted, cut short after kShownChars characters,
// without the characters that would reorder or hide what follows it (controls, bidirectional marks).
constexpr std::size_t kShownChars = 60;

bool unshown(uint32_t c) {
  // The first two ranges are the control characters; the others are Unicode's direction marks,
  // embeddings, overrides and isolates.
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string shown_value(const std::string& value) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < value.size();) {
    // One UTF-8 sequence (a stray byte stands for itself).
    const auto lead = static_cast<unsigned char>(value[i]);
    // The lead byte tells the length of the sequence; 0x80 to 0xBF cannot begin one and counts as
    // a single character.
    const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four. The bytes E2 80 AE start with 2, then become 0x80 and 0x202E, which unshown
    // drops.
    uint32_t c = n == 1 ? lead : lead & (0x3F >> (n - 1));
    // The second test stops at the end of a value that breaks off in the middle of a sequence;
    // substr below shortens itself the same way.
    for (std::size_t k = 1; k < n && i + k < value.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(value[i + k]) & 0x3F);
    const std::string sequence = value.substr(i, n);
    i += n;
    // Comes before the count, so dropped characters use up none of the 60.
    if (unshown(c)) continue;
    // Tested only when one more visible character is due: a value of exactly 60 is shown whole,
    // and the 61st brings the ellipsis.
    if (chars == kShownChars) return "\"" + out + "\u2026\"";
    out += sequence;
    ++chars;
  }
  return "\"" + out + "\"";
}

// A flag's value in an address: on, off, or neither (nullopt).
std::optional<bool> address_flag(const std::string& v) {
  for (const char* on : {"", "1", "true", "on", "yes"})
    if (v == on) return true;
  for (const char* off : {"0", "false", "off", "no"})
    if (v == off) return false;
  // Any other text is neither on nor off, and parse_address reports it as a bad value.
  return std::nullopt;
}

}  // namespace

plat::crt::Mask capture_mask(const Options& o) {
  plat::crt::Mask mask = plat::crt::Mask::grille;
  plat::crt::mask_from_name(o.crt_mask, mask);
  return mask;
}

std::vector<OptionDoc> option_docs() {
  std::vector<OptionDoc> docs;
  for (const OptionEntry& e : entries()) docs.push_back(e.doc);
  return docs;
}

// Where the help column of --help starts.
constexpr std::size_t kHelpColumn = 26;

// "  HEAD   HELP": the help in its column, each of its lines ('\n') indented to it.
std::string help_line(const std::string& head, const std::string& help) {
  std::string out = "  " + head;
  // Pads to column 26, or adds a single space when the head is too long for that. "--wav FILE"
  // makes 12 characters with its indent and gets 14 spaces; a head of 30 makes 32 and gets one.
  out.resize(std::max(out.size() + 1, kHelpColumn), ' ');
  std::string text = help;
  // Each search starts just after the newline already handled, and the inserted blanks hold none,
  // so every original line break is indented once.
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1)) {
    text.insert(nl + 1, kHelpColumn, ' ');
  }
  return out + text + "\n";
}

std::string usage_text() {
  std::string out =
      "usage: flamecube [options]\n"
      "Plays the demo in a window with sound; Escape shortens it.\n"
      "A FILE of - is standard output (for --song, standard input).\n";
  // No row uses this as its group, so the first row always opens a new one. A heading is printed
  // whenever the group changes, so rows of one group must stay together in the table.
  std::string group = "-";
  for (const OptionEntry& e : entries()) {
    const OptionDoc& d = e.doc;
    if (group != d.group) {
      group = d.group;
      out += group.empty() ? "\n" : "\n" + group + ":\n";
    }
    out += help_line(std::string(d.name) + (*d.value != '\0' ? std::string(" ") + d.value : ""), d.help);
  }
  const auto table = [&out](const char* title, const std::vector<HelpRow>& rows) {
    out += std::string("\n") + title + ":\n";
    for (const HelpRow& r : rows) out += help_line(r.what, r.meaning);
  };
  table("keys in the window", window_keys());
  table("exit status", exit_statuses());
  return out;
}

std::string parse_options(int argc, const char* const* argv, Options& out) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i] != nullptr ? argv[i] : "";
    std::string value;
    bool inline_value = false;
    // Only names starting with "--" are split, and at the first "=", so the value may hold more of
    // them: "--wav=a=b.wav" names the file "a=b.wav".
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    const OptionRule* rule = find_rule(name);
    if (rule == nullptr) return "unknown option: " + name;
    // Only a value taken from the next argument is tested for looking like an option; one written
    // after "=" is accepted as it stands.
    if (rule->takes_value && !inline_value) {
      if (i + 1 >= argc || argv[i + 1] == nullptr) return "option " + name + " needs a value";
      // Advancing i consumes the value, so the loop does not read it again as an option.
      value = argv[++i];
      // A forgotten value would otherwise swallow the next option ("--frame-log --headless").
      if (looks_like_option(value))
        return "option " + name + " needs a value, not the option " + value + "; write " + name + "=" + value +
               " to mean a value of that name";
    } else if (!rule->takes_value && inline_value) {
      return "option " + name + " takes no value";
    }
    // Options apply in order as they are read, so the ones before a bad value are already in out
    // when the error is returned.
    if (!rule->set(out, value)) return bad_value(name, value, *rule);
  }
  return "";
}

std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& search) {
  const auto decoded = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      unsigned byte = 0;
      // Both characters must be hex digits: "%41" gives "A", while "%4" or "%zz" stays as typed.
      // When the escape ends the string, &s[i + 3] is the position of its terminator, which a
      // string lets one index.
      if (s[i] == '%' && i + 2 < s.size() && std::from_chars(&s[i + 1], &s[i + 3], byte, 16).ptr == &s[i + 3]) {
        out += static_cast<char>(byte);
        // Together with the loop's own step this passes all three characters of the escape.
        i += 2;
      } else {
        // In a query a plus sign stands for a space; a real plus arrives as "%2B" and is decoded
        // above.
        out += s[i] == '+' ? ' ' : s[i];
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  const std::string q = !search.empty() && search[0] == '?' ? search.substr(1) : search;
  // The last part sets start to q.size() + 1, which ends the loop. Empty parts, as in "a=1&&b=2",
  // are passed over.
  for (std::size_t start = 0; start <= q.size();) {
    std::size_t end = q.find('&', start);
    if (end == std::string::npos) end = q.size();
    const std::string part = q.substr(start, end - start);
    if (!part.empty()) {
      const std::size_t eq = part.find('=');
      // Decoding comes after the splits, so an encoded "%26" or "%3D" inside a value does not cut
      // it. A key without "=" gets an empty value.
      pairs.emplace_back(decoded(part.substr(0, eq)), eq == std::string::npos ? "" : decoded(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return pairs;
}

std::vector<std::string> parse_address(const std::vector<std::pair<std::string, std::string>>& query, Options& out) {
  std::vector<std::string> known;
  for (const OptionEntry& e : entries())
    if (*e.row.address != '\0') known.emplace_back(e.row.address);
  std::vector<std::string> errors;
  std::vector<std::string> seen;
  for (const auto& [key, value] : query) {
    // Each key is handled at its first appearance only, so an unknown or repeated one is reported
    // once.
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      errors.push_back("unknown address key " + shown_value(key) + " (known: " + joined(known, ", ") + ")");
      continue;
    }
    const auto given = std::count_if(query.begin(), query.end(), [&k = key](const auto& q) { return q.first == k; });
    // A repeated key sets nothing, instead of letting its first or last value win.
    if (given > 1) {
      errors.push_back(key + " is given more than once");
      continue;
    }
    for (const OptionEntry& e : entries()) {
      if (key != e.row.address) continue;
      // A copy, because allowed is replaced for flags on the next line and the shared table must
      // keep its own text.
      OptionRule rule = e.rule;
      if (!rule.takes_value) rule.allowed = "on or off";
      // Options that take a value count as on, so their setter judges the text. A flag is set only
      // when its value means on: "mute=0" is accepted without a call and leaves out.mute as it
      // was, while "mute=maybe" is an error.
      const std::optional<bool> on = rule.takes_value ? std::optional<bool>(true) : address_flag(value);
      if (!on || (*on && !rule.set(out, value))) errors.push_back(bad_value(key, shown_value(value), rule));
    }
  }
  return errors;
}

}  // namespace app
