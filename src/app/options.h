// options: the command line of the player, parsed into one plain record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../platform/audio/opl2.h"
#include "../platform/common/run_state.h"

namespace app {

struct Options {
  // Run.
  bool headless = false;
  int fps = 35;
  bool seeded = false;
  uint16_t seed = 0;
  std::string scene = "all";  // all, picture, object, none
  std::string frame_log;
  std::vector<plat::ScriptedKey> scancodes;
  bool help = false;
  bool version = false;
  bool timedemo = false;
  // Music.
  std::string opl_core = plat::kOplCores[0].name;  // one of plat::kOplCores
  bool waveforms = true;
  std::string song;
  std::string export_song;
  std::string opl_log;
  std::string wav;
  bool mute = false;
  // Window.
  int scale = 0;  // 0: the largest standard size that fits
  bool fullscreen = false;
  bool vsync = false;
  std::string scaling;            // sharp, integer, smooth; "" not given (the remembered one, else sharp)
  std::string renderer = "auto";  // auto, cpu, gpu
  bool screenshot_raw = false;
  bool hints = true;
  bool config = true;
  bool pause_on_focus_loss = false;
  // Capture.
  std::string video;
  bool video_made_up = false;  // the name is the no-display fallback's, not the person's
  int video_width = 1600;
  int video_height = 1200;
  bool video_size_given = false;
  std::string video_chroma = "420";  // H.264's chroma: 420 or 444
  std::string png_dir;
  int png_scale = 1;
  std::string dro;
  std::string vgm;
  std::string from;  // the captures' span: --from and --to as given ("" the run's start, its end)
  std::string to;
};

// Parses argv[1..]; on a bad option or value returns one line naming it, otherwise "".
std::string parse_options(int argc, const char* const* argv, Options& out);

// One option as --help and the manual page describe it.
struct OptionDoc {
  const char* name;   // "--fps"
  const char* value;  // "N", or "" for a flag
  const char* group;  // "run", "music", "window", "capture"; "" for --help and --version
  const char* help;   // one line, or lines joined by '\n'
};

// Every option in table order, grouped as --help shows them.
std::vector<OptionDoc> option_docs();
// The --help text, made from the option table.
std::string usage_text();
// The --version text: the build's project version, then each library's version as it runs.
std::string version_text();

}  // namespace app
