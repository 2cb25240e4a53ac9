// version: asks the loaded SDL library for its version.
#include "version.h"

#include <SDL.h>

namespace plat {

std::string sdl_version() {
  SDL_version v;
  SDL_GetVersion(&v);
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace plat
