// screenshot: F12's files: the first free flamecube-NNNN.png.
#pragma once

#include <string>

namespace plat {

// The first of flamecube-0001.png to flamecube-9999.png that does not exist in `dir`; "" if all do.
std::string next_screenshot_path(const std::string& dir);

}  // namespace plat
