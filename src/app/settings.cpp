// settings: the file's path, its lines, and reading and writing it whole.
#include "settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "../platform/io/atomic_file.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"

namespace app {

namespace {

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
  if (s.empty() || ec != std::errc{} || ptr != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool to_pair(const std::string& s, char sep, int lo, int hi, int& a, int& b) {
  const auto at = s.find(sep);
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
      {"window", [](Settings& s, const std::string& v) { return to_pair(v, 'x', 64, 16384, s.width, s.height); }},
      {"position",
       [](Settings& s, const std::string& v) { return s.has_position = to_pair(v, ',', -65536, 65536, s.x, s.y); }},
      {"fullscreen", [](Settings& s, const std::string& v) { return to_bool(v, s.fullscreen); }},
      {"volume", [](Settings& s, const std::string& v) { return to_int(v, 0, 100, s.volume); }},
      {"mute", [](Settings& s, const std::string& v) { return to_bool(v, s.muted); }},
      {"scaling",
       [](Settings& s, const std::string& v) {
         s.scaling = v;
         return v == "sharp" || v == "integer" || v == "smooth";
       }},
  };
  return keys;
}

}  // namespace

std::string settings_path() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config != nullptr ? config : "";
  if (base.empty() || base.front() != '/') {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return "";
    base = std::string(home) + "/.config";
  }
  return base + "/flamecube/settings.conf";
}

std::string settings_unavailable() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return "";
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  // The settings' folders are made below the home folder, never in place of it.
  struct stat st {};
  const int err = ::stat(home, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err == 0) return "";
  return std::string("HOME (") + home + ") is not a folder (" + std::strerror(err) +
         "): the window's settings are neither read nor saved";
}

bool parse_settings(const std::string& text, Settings& out, std::string& error) {
  if (text.size() > kLargest || text.find('\0') != std::string::npos) {
    error = "not a settings file";
    return false;
  }
  Settings s;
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
    if (eq == std::string::npos || reader == readers().end()) {
      error = where + "not a setting";
      return false;
    }
    if (seen[key]) {
      error = where + key + " a second time";
      return false;
    }
    seen[key] = true;
    if (!reader->second(s, trim(t.substr(eq + 1)))) {
      error = where + "bad value for " + key;
      return false;
    }
  }
  out = s;
  return true;
}

std::string format_settings(const Settings& s) {
  std::string text = "# flamecube: what the window remembers; written when one of these changes.\n";
  text += "# Options on the command line win over them; --no-config ignores this file.\n";
  if (s.width > 0 && s.height > 0)
    text += "window = " + std::to_string(s.width) + "x" + std::to_string(s.height) + "\n";
  if (s.has_position) text += "position = " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  text += std::string("fullscreen = ") + (s.fullscreen ? "yes" : "no") + "\n";
  text += "volume = " + std::to_string(s.volume) + "\n";
  text += std::string("mute = ") + (s.muted ? "yes" : "no") + "\n";
  text += "scaling = " + s.scaling + "\n";
  return text;
}

Settings load_settings(const std::string& path) {
  Settings s;
  if (path.empty()) return s;
  std::ifstream file(path, std::ios::binary);
  if (!file) return s;  // none yet
  std::string text(kLargest + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  std::string error;
  if (!parse_settings(text, s, error)) {
    plat::say("ignoring " + path + " (" + error + ")");
    return Settings{};
  }
  return s;
}

bool save_settings(const std::string& path, const Settings& settings, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  plat::AtomicFile file;
  if (!file.open(path, error)) return false;
  const std::string text = format_settings(settings);
  if (!file.write(text.data(), text.size()) || !file.commit()) {
    error = plat::cannot_write(path, errno);
    return false;
  }
  return true;
}

}  // namespace app
