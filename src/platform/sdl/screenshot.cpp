// screenshot: the first free file name for F12.
#include "screenshot.h"

#include <cstdio>
#include <filesystem>

namespace plat {

std::string next_screenshot_path(const std::string& dir) {
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "flamecube-%04d.png", n);
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path.string();
  }
  return "";
}

}  // namespace plat
