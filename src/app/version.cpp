// version: the project's version and the libraries the native program runs with.
#include "version.h"

#include "../platform/capture/versions.h"
#ifdef FLAMECUBE_HAVE_SDL
#include "../platform/sdl/version.h"
#endif

namespace app {

std::string version_text() {
  std::string out = std::string("flamecube ") + FLAMECUBE_VERSION + "\n";
#ifdef FLAMECUBE_HAVE_SDL
  out += "SDL " + plat::sdl_version() + "\n";
#endif
  for (const plat::LibraryVersion& lib : plat::library_versions()) out += lib.name + " " + lib.version + "\n";
  return out;
}

}  // namespace app
