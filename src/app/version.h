// version: the --version text of the native program.
#pragma once

#include <string>

namespace app {

// The build's project version, then each library's version as it runs (SDL's when built with it).
std::string version_text();

}  // namespace app
