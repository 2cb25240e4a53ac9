// settings: what the window remembers between runs, in a small readable file under $XDG_CONFIG_HOME.
#pragma once

#include <string>

namespace app {

struct Settings {
  int width = 0;  // the window's size outside fullscreen; 0 by 0 none remembered
  int height = 0;
  bool has_position = false;  // where it stood; otherwise centred
  int x = 0;
  int y = 0;
  bool fullscreen = false;
  int volume = 100;  // 0 to 100
  bool muted = false;
  std::string scaling = "sharp";
  bool operator==(const Settings&) const = default;
};

// $XDG_CONFIG_HOME/flamecube/settings.conf, ~/.config/flamecube/settings.conf when that is not set
// (or not absolute); "" when neither is known.
std::string settings_path();

// Why no settings can be kept at all, as one line: HOME names no folder (and XDG_CONFIG_HOME does not
// point elsewhere), and nothing is to be made in its place. "" when they can.
std::string settings_unavailable();

// Reads `text` into `out`; false with the reason (naming the line) when it is not a settings file
// of this program: every line a comment, blank, or one of the known keys with a valid value.
bool parse_settings(const std::string& text, Settings& out, std::string& error);
std::string format_settings(const Settings& settings);

// The settings at `path`: the defaults when there is no file; when the file is broken or not ours,
// the defaults after one line on stderr saying it is ignored.
Settings load_settings(const std::string& path);
// Writes `settings` to `path` (its folder made if needed) in one rename; false with one line in `error`.
bool save_settings(const std::string& path, const Settings& settings, std::string& error);

}  // namespace app
