// options: the command line of the player, parsed into one plain record.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../../platform/audio/opl2.h"
#include "../../platform/common/run_state.h"
#include "../../platform/common/screen_shape.h"
#include "../../platform/crt/look.h"

namespace app {

struct Options {
  // Run.
  bool headless = false;
  int fps = plat::kStandardFps;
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
  std::string crt;                // auto, on, off; "" not given (the remembered one, else auto)
  std::string crt_mask;           // grille, shadow; "" not given (the remembered one, else grille)
  bool screenshot_raw = false;
  bool hints = true;
  bool config = true;
  bool pause_on_focus_loss = false;
  bool loop = false;
  // Capture.
  std::string video;
  bool video_made_up = false;  // the name is the no-display fallback's, not the person's
  int video_width = plat::kDefaultVideoWidth;
  int video_height = plat::kDefaultVideoHeight;
  bool video_size_given = false;
  std::string video_chroma = "420";  // H.264's chroma: 420 or 444
  std::string png_dir;
  int png_scale = 1;
  std::string dro;
  std::string vgm;
  std::string gif;
  std::string from;  // the captures' span: --from and --to as given ("" the run's start, its end)
  std::string to;
};

// Whether the captures (PNG frames, the MP4 video) get the CRT look: only when the command line asks
// for it with --crt on; a remembered or automatic choice never changes a capture.
inline bool crt_captures(const Options& o) { return o.crt == "on"; }
// Their mask: as the command line names it, else the look's default (never the remembered one).
plat::crt::Mask capture_mask(const Options& o);

// Parses argv[1..]; on a bad option or value returns one line naming it, otherwise "".
std::string parse_options(int argc, const char* const* argv, Options& out);

// One option as --help and the manual page describe it.
struct OptionDoc {
  const char* name;          // "--fps"
  const char* value;         // "N", or "" for a flag
  const char* group;         // "run", "music", "window", "capture"; "" for --help and --version
  std::string help;          // one line, or lines joined by '\n'
  const char* address = "";  // its key in the page's address ("core" for --opl-core); "" none
};

// The page's address as key and value pairs (?seed=1&core=woody&mute): each key of the table's
// address column sets its option, a flag's key takes no value or on, 1, true, yes (off, 0, false,
// no leave it off). One line for each problem, in the parser's words: a bad value (echoed quoted,
// cut short, without controls or bidirectional marks), a key given twice, a key the table lacks.
std::vector<std::string> parse_address(const std::vector<std::pair<std::string, std::string>>& query, Options& out);
// An address's query ("?seed=1&mute", the leading '?' optional) as its key and value pairs, decoded
// as browsers encode forms ('+' a space, %XX a byte).
std::vector<std::pair<std::string, std::string>> query_pairs(const std::string& search);

// Every option in table order, grouped as --help shows them.
std::vector<OptionDoc> option_docs();
// The --help text, made from the option table.
std::string usage_text();

}  // namespace app
