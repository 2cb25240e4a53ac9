// screenshot: the XDG pictures folder, free names, and the two modes as indexed PNGs.
#include "screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../capture/png.h"
#include "../common/rgb.h"
#include "../platform.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// A user-dirs.dirs value: "$HOME/yyy" or "/yyy", shell-quoted; nothing else is allowed there.
std::string user_dirs_value(const std::string& quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return "";
  std::string value;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (value.rfind("$HOME", 0) == 0) {
    const std::string home = env("HOME");
    return home.empty() ? "" : home + value.substr(5);
  }
  return value.empty() || value.front() != '/' ? "" : value;
}

std::string configured_pictures() {
  std::string direct = env("XDG_PICTURES_DIR");
  if (!direct.empty()) return direct;
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') {
    const std::string home = env("HOME");
    if (home.empty()) return "";
    config = home + "/.config";
  }
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  std::string found;
  while (std::getline(file, line))
    if (line.rfind(key, 0) == 0) found = user_dirs_value(line.substr(key.size()));
  return found;
}

}  // namespace

std::string pictures_folder(std::string& fallback) {
  fallback.clear();
  std::string dir = configured_pictures();
  if (dir.empty()) return ".";
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::error_code is_folder;
  if (fs::is_directory(dir, is_folder)) return dir;
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  std::error_code here_error;
  const fs::path here = fs::current_path(here_error);
  fallback = "cannot use the pictures folder " + dir + " (" + ec.message() + "); screenshots go to " +
             (here_error ? std::string("the current folder") : here.string()) + " instead";
  return ".";
}

std::string reserve_screenshot_path(const std::string& dir, std::time_t when, std::string& error) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  for (int n = 1; n <= 999; ++n) {
    std::string name = std::string("flamecube-") + stamp;
    if (n > 1) name += '-' + std::to_string(n);
    name += ".png";
    std::string path = (fs::path(dir) / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      error = "cannot save a screenshot in " + clean_path(dir) + ": " + std::strerror(errno);
      return "";
    }
  }
  error = "no free screenshot name in " + clean_path(dir);
  return "";
}

std::string clean_path(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

Shot take_shot(const Video& video, const TextScreen& text, bool cursor_on) {
  Shot shot;
  shot.graphics = video.mode() == kModeGraphics;
  if (shot.graphics) {
    shot.pixels.assign(video.memory(), video.memory() + static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight);
    for (std::size_t i = 0; i < video.palette().size(); ++i) shot.palette[i] = expand6(video.palette()[i]);
  } else {
    shot.pixels.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
    text_to_indices(text, cursor_on, shot.pixels.data());
    std::copy(&kTextPalette[0][0], &kTextPalette[0][0] + 16 * 3, shot.palette.begin());
  }
  return shot;
}

std::string save_shot(const Shot& shot, std::string& error, std::string& fallback) {
  fallback.clear();
  const std::string dir = shot.folder.empty() ? pictures_folder(fallback) : shot.folder;
  std::string path = reserve_screenshot_path(dir, shot.when, error);
  if (path.empty()) return "";
  // A pixel of either mode is 5 units wide and 6 tall on the CRT's 4:3 screen.
  const int across = shot.raw ? 1 : 5;
  const int down = shot.raw ? 1 : 6;
  const IndexedImage image =
      shot.graphics ? IndexedImage{shot.pixels.data(), kGraphicsWidth, kGraphicsHeight, shot.palette.data(), 256}
                    : IndexedImage{shot.pixels.data(), kTextPixelWidth, kTextPixelHeight, shot.palette.data(), 16};
  if (write_indexed_png(path, image, across, down, error, Naming::made_up)) return path;
  std::remove(path.c_str());  // the reserved name goes again
  return "";
}

}  // namespace plat
