// settings: what the window remembers between runs, in a small readable file under $XDG_CONFIG_HOME.
#pragma once

#include <string>
#include <vector>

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
  std::string crt = "auto";         // the CRT look: auto, on, off
  std::string crt_mask = "grille";  // its mask: grille, shadow
  bool operator==(const Settings&) const = default;
};

// $XDG_CONFIG_HOME/flamecube/settings.conf, ~/.config/flamecube/settings.conf when that is not set
// (or not absolute); "" when neither is known.
std::string settings_path();

// Why no settings can be kept at all, as one line: HOME names no folder (and XDG_CONFIG_HOME does not
// point elsewhere), and nothing is to be made in its place. "" when they can.
std::string settings_unavailable();

// What the loader accepts of the window's size and place; the saver keeps to the same.
constexpr int kSmallestWindow = 64;
constexpr int kLargestWindow = 16384;
constexpr int kFarthestPosition = 65536;

// Reads `text` into `out`. false, with the reason in `error` and `out` untouched, when it is not a
// settings file of this program: more than 4 KiB, a NUL, or a line that is neither blank, a comment
// nor one of the known keys with "=". A known key with a bad value, or given a second time, is
// skipped (its line named in `skipped`, when given) and the other lines still count.
bool parse_settings(const std::string& text, Settings& out, std::string& error,
                    std::vector<std::string>* skipped = nullptr);
// Every value within what parse_settings accepts, so that what is saved always loads.
std::string format_settings(const Settings& settings);

// The settings at `path`: the defaults when there is no file, and when it is not a settings file
// of ours (or no regular file) after one line on stderr saying it is ignored; a line with a bad
// value is ignored alone, in one line on stderr. Never waits: a FIFO there is not opened.
Settings load_settings(const std::string& path);
// Writes `settings` to `path` (its folder made if needed) in one rename, only where no file is
// yet or where a regular settings file of ours is, this user's and writable, and never through a
// link. false with one line in `error`: "not saving settings to PATH (why)", or why it failed.
bool save_settings(const std::string& path, const Settings& settings, std::string& error);

}  // namespace app
