// screenshot: F12's files: where they go, their names, and the picture as people look at it.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "../crt/look.h"
#include "../machine/machine.h"

namespace plat {

// The folder F12 saves into: the user's pictures folder (io/places.h: $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR line of ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs; on Windows the Pictures
// known folder), else the current folder. A named folder that does not exist yet is made. One that
// cannot be used (a file of that name, a folder that cannot be made) gives the current folder, and
// `fallback` says why and where the pictures go instead; it is left empty otherwise.
std::string pictures_folder(std::string& fallback);

// A name of its own in `dir`: flamecube-YYYYMMDD-HHMMSS.png at local time `when`, then -2, -3 and on;
// the file is created empty at once, so that nothing else takes the name and nothing is overwritten.
// "" with the reason in `error` when none can be made.
std::string reserve_screenshot_path(const std::string& dir, std::time_t when, std::string& error);

// `path` as an absolute path without "." or ".." steps.
std::string clean_path(const std::string& path);

// What the screen showed when F12 was pressed, copied at once, so that the file saved later holds the
// picture of the press: graphics as 320 by 200 indices with the palette (8 bits a component), text
// as 640 by 400 indices of its 16 colours.
struct Shot {
  std::time_t when = 0;
  std::string folder;  // where it goes; "" the pictures folder, looked up when it is saved
  bool raw = false;
  bool crt = false;  // the window showed the CRT look: the picture is saved with it
  crt::Mask mask = crt::Mask::grille;
  bool graphics = true;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 256 * 3> palette{};
};
Shot take_shot(const Video& video, const TextScreen& text, bool cursor_on);

// Saves `shot` under a name of its own (reserve_screenshot_path) in its folder: graphics as the 4:3
// picture at 1600 by 1200 (each pixel 5 by 6) with its palette, text as 3200 by 2400 in its 16
// colours; with the CRT look, either mode at 1600 by 1200 in RGB (3 rows a line); `raw`: the 320 by
// 200 or 640 by 400 pixels with a pHYs chunk for their shape. The path it went to, or "" with one
// line in `error`. `fallback`: why the pictures folder could not be used, when it could not
// (pictures_folder()).
std::string save_shot(const Shot& shot, std::string& error, std::string& fallback);

}  // namespace plat
