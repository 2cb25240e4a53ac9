// version: the SDL library the window backend runs with.
#pragma once

#include <string>

namespace plat {

// SDL's version as the loaded library reports it, e.g. "2.26.5".
std::string sdl_version();

}  // namespace plat
