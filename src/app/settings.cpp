// settings: the file's path, its lines, and reading and writing it whole.
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "../platform/crt/look.h"
#include "../platform/io/atomic_file.h"
#include "../platform/io/files.h"
#include "../platform/io/output_target.h"
#include "../platform/io/places.h"
#include "../platform/io/say.h"

namespace app {

namespace {

// Turns the window's settings into "key = value" lines and back, and guards the file that holds
// them. Loading and saving both start with examine, which has parse_settings decide whether the
// file is ours; only then is it used or replaced as a whole. The table in readers is the one list
// of keys and accepted values: the parser looks keys up there, and format_settings tests its text
// values with the same functions.
constexpr std::size_t kLargest = 4096;  // far more than the file ever holds: anything larger is not ours

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool to_int(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, v);
  // from_chars stops at the first character that is no digit, so the end test refuses "80x"; a
  // number too large for int comes back as an error in ec.
  if (s.empty() || ec != std::errc{} || ptr != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool to_pair(const std::string& s, char sep, int lo, int hi, int& a, int& b) {
  const auto at = s.find(sep);
  // The first number is stored before the second is checked, so a failure can leave half a pair
  // behind. parse_settings hands in a copy that it drops when that happens.
  return at != std::string::npos && to_int(s.substr(0, at), lo, hi, a) && to_int(s.substr(at + 1), lo, hi, b);
}

bool to_bool(const std::string& s, bool& out) {
  if (s != "yes" && s != "no") return false;
  out = s == "yes";
  return true;
}

using Reader = std::function<bool(Settings&, const std::string&)>;

const std::map<std::string, Reader>& readers() {
  static const std::map<std::string, Reader> keys = {
      {"window",
       [](Settings& s, const std::string& v) {
         return to_pair(v, 'x', kSmallestWindow, kLargestWindow, s.width, s.height);
       }},
      {"position",
       [](Settings& s, const std::string& v) {
         // The position counts as remembered only when both numbers are good.
         return s.has_position = to_pair(v, ',', -kFarthestPosition, kFarthestPosition, s.x, s.y);
       }},
      {"fullscreen", [](Settings& s, const std::string& v) { return to_bool(v, s.fullscreen); }},
      {"volume", [](Settings& s, const std::string& v) { return to_int(v, 0, 100, s.volume); }},
      {"mute", [](Settings& s, const std::string& v) { return to_bool(v, s.muted); }},
      {"scaling",
       [](Settings& s, const std::string& v) {
         s.scaling = v;
         return v == "sharp" || v == "integer" || v == "smooth";
       }},
      {"crt",
       [](Settings& s, const std::string& v) {
         // The mode is only there to receive the result; what the settings keep is the name.
         plat::crt::Mode mode{};
         s.crt = v;
         return plat::crt::mode_from_name(v, mode);
       }},
      {"crt-mask",
       [](Settings& s, const std::string& v) {
         plat::crt::Mask mask{};
         s.crt_mask = v;
         return plat::crt::mask_from_name(v, mask);
       }},
  };
  return keys;
}

}  // namespace

std::string settings_path() {
  const std::string base = plat::user_folder(plat::UserFolder::settings);
  if (base.empty()) return "";
  return plat::join_path(plat::join_path(base, "flamecube"), "settings.conf");
}

std::string settings_unavailable() {
  const std::string why = plat::settings_home_problem();
  return why.empty() ? "" : why + ": the window's settings are neither read nor saved";
}

bool parse_settings(const std::string& text, Settings& out, std::string& error, std::vector<std::string>* skipped) {
  if (text.size() > kLargest || text.find('\0') != std::string::npos) {
    error = "not a settings file";
    return false;
  }
  // Starts from the defaults, so a key the file leaves out has its default value, not what the
  // caller had in out.
  Settings s;
  std::vector<std::string> bad;
  std::map<std::string, bool> seen;
  std::istringstream lines(text);
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == '#') continue;
    const auto eq = t.find('=');
    const std::string key = eq == std::string::npos ? t : trim(t.substr(0, eq));
    const auto reader = readers().find(key);
    const std::string where = "line " + std::to_string(n) + ": ";
    // An unknown key or a missing "=" condemns the whole file, where a bad value costs one line.
    // save_settings relies on this: a file refused here is never overwritten.
    if (eq == std::string::npos || reader == readers().end()) {
      error = where + "not a setting";
      return false;
    }
    // A bad line of ours changes nothing; the others still count.
    Settings trial = s;
    // A key is marked as seen only after a good value. With "volume = 500" and then "volume = 50",
    // the first line is skipped and the second counts; a third volume line would be a repeat.
    if (seen[key]) {
      bad.push_back(where + key + " a second time");
    } else if (!reader->second(trial, trim(t.substr(eq + 1)))) {
      bad.push_back(where + "bad value for " + key);
    } else {
      s = trial;
      seen[key] = true;
    }
  }
  // Reached only when every line was at least a known key, which is what keeps out and skipped
  // untouched on failure.
  out = s;
  if (skipped != nullptr) *skipped = bad;
  return true;
}

std::string format_settings(const Settings& settings) {
  Settings s = settings;
  s.width = std::clamp(s.width, kSmallestWindow, kLargestWindow);
  s.height = std::clamp(s.height, kSmallestWindow, kLargestWindow);
  s.x = std::clamp(s.x, -kFarthestPosition, kFarthestPosition);
  s.y = std::clamp(s.y, -kFarthestPosition, kFarthestPosition);
  s.volume = std::clamp(s.volume, 0, 100);
  // The readers store what they are given before judging it; this copy takes those writes, and
  // only their answer is used.
  Settings unused;
  if (!readers().at("scaling")(unused, s.scaling)) s.scaling = Settings{}.scaling;
  if (!readers().at("crt")(unused, s.crt)) s.crt = Settings{}.crt;
  if (!readers().at("crt-mask")(unused, s.crt_mask)) s.crt_mask = Settings{}.crt_mask;
  std::string text = "# flamecube: what the window remembers; written when one of these changes.\n";
  text += "# Options on the command line win over them; --no-config ignores this file.\n";
  // Tests the caller's size, not the clamped one: a width of 0, meaning none remembered, has
  // become 64 in s and would be written as a real size.
  if (settings.width > 0 && settings.height > 0)
    text += "window = " + std::to_string(s.width) + "x" + std::to_string(s.height) + "\n";
  if (s.has_position) text += "position = " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  text += std::string("fullscreen = ") + (s.fullscreen ? "yes" : "no") + "\n";
  text += "volume = " + std::to_string(s.volume) + "\n";
  text += std::string("mute = ") + (s.muted ? "yes" : "no") + "\n";
  text += "scaling = " + s.scaling + "\n";
  text += "crt = " + s.crt + "\n";
  text += "crt-mask = " + s.crt_mask + "\n";
  return text;
}

namespace {

// What lies at the settings path.
struct Found {
  plat::FoundFile file;
  bool ours = false;  // a regular file that reads as our settings
  Settings settings;
  std::vector<std::string> skipped;
  std::string why;  // when it exists but is not ours
};

Found examine(const std::string& path) {
  Found f;
  // The limit is one byte above kLargest, so an oversized file still shows as too long: 4097 bytes
  // fail the size test in parse_settings, while a cut at 4096 would pass it.
  f.file = plat::examine_file(path, kLargest + 1);
  f.why = f.file.why;
  // For a regular file, parse_settings replaces the reason in why if it refuses the text.
  if (f.file.regular) f.ours = parse_settings(f.file.text, f.settings, f.why, &f.skipped);
  return f;
}

}  // namespace

Settings load_settings(const std::string& path) {
  if (path.empty()) return {};
  const Found f = examine(path);
  // A missing file is no cause for a message: it falls through and returns the defaults that Found
  // started with.
  if (f.file.exists && !f.ours) {
    plat::say("ignoring " + path + " (" + f.why + ")");
    return {};
  }
  if (!f.skipped.empty()) {
    // One line covers all skipped entries: with three of them it names the first and adds "and 2
    // more lines".
    const std::size_t more = f.skipped.size() - 1;
    plat::say("ignoring " + f.skipped.front() + " of " + path +
              (more > 0 ? " and " + std::to_string(more) + " more line" + (more > 1 ? "s" : "") : ""));
  }
  return f.settings;
}

bool save_settings(const std::string& path, const Settings& settings, std::string& error) {
  // Looks at the path afresh, since the file may have changed since it was loaded.
  const Found f = examine(path);
  const auto refuse = [&](const std::string& why) {
    error = "not saving settings to " + path + " (" + why + ")";
    return false;
  };
  // Only where nothing is yet, or over a file of ours: never through a link, never over a file that
  // could not be read as settings, nor over one that is another user's or kept read-only.
  if (f.file.link) return refuse("a link");
  if (f.file.exists && !f.ours) return refuse(f.why);
  if (f.file.exists && f.file.others) return refuse("another user's file");
  if (f.file.exists && f.file.read_only) return refuse("read-only");
  std::error_code ec;
  // An error here is not reported on its own: without the folder the open below fails, and its
  // message is the one returned.
  if (!f.file.exists) std::filesystem::create_directories(plat::file_path(path).parent_path(), ec);
  plat::AtomicFile file;
  if (!file.open(path, error, plat::Naming::made_up)) return false;
  const std::string text = format_settings(settings);
  if (!file.write(text.data(), text.size()) || !file.commit()) {
    // errno must be read before another call can change it.
    error = plat::cannot_write(path, errno);
    return false;
  }
  return true;
}

}  // namespace app
