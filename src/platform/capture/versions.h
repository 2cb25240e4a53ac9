// versions: the libraries the native program runs with, as they report themselves at run time.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct LibraryVersion {
  std::string name;
  std::string version;
};

// AdPlug, FFmpeg (with its libraries' own numbers), libpng and zlib; SDL's comes from its backend.
std::vector<LibraryVersion> library_versions();

}  // namespace plat
