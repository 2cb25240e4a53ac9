// capture_options: the capture options checked before any work, and the video a run without a display makes.
#pragma once

#include <string>

#include "options.h"

namespace app {

// The PNG folder must exist and be writable; DRO, VGM and MP4 names need their extensions.
// false with one line in `error` (exit status 2).
bool check_capture_options(const Options& o, std::string& error);

// No display could be opened: with no output asked for, the run is rendered to flamecube.mp4 in
// the current folder instead (headless), and a line on stderr says so. true when it did.
bool fall_back_to_video(Options& o);

}  // namespace app
