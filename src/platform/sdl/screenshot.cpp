// screenshot: the pictures folder, free names, and the two modes as indexed PNGs.
#include "screenshot.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../capture/png.h"
#include "../common/rgb.h"
#include "../io/files.h"
#include "../io/places.h"
#include "../platform.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::string pictures_folder() {
  const std::string dir = user_folder(UserFolder::pictures);
  if (dir.empty()) return ".";
  std::error_code ec;
  fs::create_directories(file_path(dir), ec);
  return fs::is_directory(file_path(dir), ec) ? dir : ".";
}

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
    if (errno != EEXIST) {
      error = "cannot save a screenshot in " + clean_path(dir) + ": " + error_text(errno);
      return "";
    }
  }
  error = "no free screenshot name in " + clean_path(dir);
  return "";
}

std::string clean_path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file_path(path), ec);
  return path_text((ec ? file_path(path) : absolute).lexically_normal());
}

bool save_screenshot(const std::string& path, const Video& video, const TextScreen& text, bool cursor_on, bool raw,
                     std::string& error) {
  // A pixel of either mode is 5 units wide and 6 tall on the CRT's 4:3 screen.
  const int across = raw ? 1 : 5;
  const int down = raw ? 1 : 6;
  bool ok = false;
  if (video.mode() == kModeGraphics) {
    uint8_t palette[256 * 3];
    for (std::size_t i = 0; i < video.palette().size(); ++i) palette[i] = expand6(video.palette()[i]);
    ok = write_indexed_png(path, {video.memory(), kGraphicsWidth, kGraphicsHeight, palette, 256}, across, down, error);
  } else {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
    text_to_indices(text, cursor_on, pixels.data());
    const IndexedImage image{pixels.data(), kTextPixelWidth, kTextPixelHeight, &kTextPalette[0][0], 16};
    ok = write_indexed_png(path, image, across, down, error);
  }
  if (!ok) remove_file(path);  // the reserved name goes again
  return ok;
}

}  // namespace plat
