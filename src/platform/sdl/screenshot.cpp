// screenshot: the pictures folder, free names, and the two modes as indexed PNGs.
#include "screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../capture/png.h"
#include "../common/rgb.h"
#include "../common/screen_shape.h"
#include "../crt/crt_image.h"
#include "../io/files.h"
#include "../io/places.h"
#include "../platform.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

}  // namespace

// The state of the folder decides, not the outcome of making it: whatever create_directories
// reported, a path that is a directory afterwards is used. Having no pictures folder named at all
// is not a failure, so "." comes back with `fallback` empty.
std::string pictures_folder(std::string& fallback) {
  fallback.clear();
  std::string dir = user_folder(UserFolder::pictures);
  if (dir.empty()) return ".";
  std::error_code ec;
  fs::create_directories(file_path(dir), ec);
  std::error_code is_folder;
  if (fs::is_directory(file_path(dir), is_folder)) return dir;
  // Nothing failed, yet the path is no directory: the message still needs a reason.
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  std::error_code here_error;
  const fs::path here = fs::current_path(here_error);
  fallback = "cannot use the pictures folder " + dir + " (" + ec.message() + "); screenshots go to " +
             (here_error ? std::string("the current folder") : path_text(here)) + " instead";
  return ".";
}

// Creating the file is itself the test for a free name, so there is no gap between looking and
// taking. Two shots in the second 14:05:09 end in -140509.png and -140509-2.png; after -999 it
// gives up.
std::string reserve_screenshot_path(const std::string& dir, std::time_t when, std::string& error) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &when);
#else
  localtime_r(&when, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n <= 999; ++n) {
    std::string name = std::string("flamecube-") + stamp;
    if (n > 1) name += '-' + std::to_string(n);
    name += ".png";
    std::string path = join_path(dir, name);
    if (create_new_file(path)) return path;
    // Only a taken name is worth another number; any other failure ends the search with its
    // reason.
    if (errno != EEXIST) {
      error = "cannot save a screenshot in " + clean_path(dir) + ": " + error_text(errno);
      return "";
    }
  }
  error = "no free screenshot name in " + clean_path(dir);
  return "";
}

// The steps are resolved in the text alone, so symbolic links stay as written. If no absolute path
// can be had, the path as given is tidied instead.
std::string clean_path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file_path(path), ec);
  return path_text((ec ? file_path(path) : absolute).lexically_normal());
}

Shot take_shot(const Video& video, const TextScreen& text, bool cursor_on) {
  Shot shot;
  shot.graphics = video.mode() == kModeGraphics;
  if (shot.graphics) {
    shot.pixels.assign(video.memory(), video.memory() + static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight);
    // The palette's 6-bit components become the 8 bits that the PNG and the CRT look take.
    for (std::size_t i = 0; i < video.palette().size(); ++i) shot.palette[i] = expand6(video.palette()[i]);
  } else {
    shot.pixels.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
    text_to_indices(text, cursor_on, shot.pixels.data());
    // Only the first 48 bytes are set; the other colours stay zero, and text indices need just
    // these 16.
    std::copy(&kTextPalette[0][0], &kTextPalette[0][0] + 16 * 3, shot.palette.begin());
  }
  return shot;
}

// The reserved file already exists, empty, while the picture is written, so both failure paths
// remove it. A folder named in the shot is used as it is: only the pictures folder has a fallback.
std::string save_shot(const Shot& shot, std::string& error, std::string& fallback) {
  fallback.clear();
  const std::string dir = shot.folder.empty() ? pictures_folder(fallback) : shot.folder;
  std::string path = reserve_screenshot_path(dir, shot.when, error);
  if (path.empty()) return "";
  // `raw` wins over the CRT look when both are set.
  if (shot.crt && !shot.raw) {
    // What the window showed: the look, at the captures' size.
    crt::ScreenFrame frame;
    frame.width = shot.graphics ? kGraphicsWidth : kTextPixelWidth;
    frame.height = shot.graphics ? kGraphicsHeight : kTextPixelHeight;
    frame.pixels = shot.pixels;
    // Three bytes become one 0xRRGGBB value: 1, 2, 3 gives 0x010203.
    for (std::size_t i = 0; i < frame.palette.size(); ++i)
      frame.palette[i] =
          uint32_t{shot.palette[3 * i]} << 16 | uint32_t{shot.palette[3 * i + 1]} << 8 | shot.palette[3 * i + 2];
    crt::CrtImage image;
    const std::vector<uint8_t>& rgb = image.draw(frame.view(), shot.mask, crt::kCaptureSize);
    if (write_rgb_png(path, rgb.data(), crt::kCaptureSize.w, crt::kCaptureSize.h, error, PixelShape::square,
                      Naming::made_up))
      return path;
    remove_file(path);
    return "";
  }
  // A pixel of either mode is 5 units wide and 6 tall on the CRT's 4:3 screen.
  const int across = shot.raw ? 1 : kPixelShapeWidth;
  const int down = shot.raw ? 1 : kPixelShapeHeight;
  const IndexedImage image =
      shot.graphics ? IndexedImage{shot.pixels.data(), kGraphicsWidth, kGraphicsHeight, shot.palette.data(), 256}
                    : IndexedImage{shot.pixels.data(), kTextPixelWidth, kTextPixelHeight, shot.palette.data(), 16};
  if (write_indexed_png(path, image, across, down, error, Naming::made_up)) return path;
  remove_file(path);  // the reserved name goes again
  return "";
}

}  // namespace plat
