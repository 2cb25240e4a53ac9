// capture_options: the capture options checked before any work, and the video a run without a display makes.
#pragma once

#include <string>

#include "options.h"

namespace app {

// The PNG folder must exist and be writable; DRO, VGM and video names need their extensions, and
// the MP4's size and chroma options are refused with an MKV. false with one line in `error`
// (exit status 2).
bool check_capture_options(const Options& o, std::string& error);

// --video names an MKV: the lossless archival form.
bool archival_video(const Options& o);

// No display could be opened: with no output asked for, the run is rendered to flamecube.mp4 in
// the current folder instead (headless), and a line on stderr says so. true when it did.
bool fall_back_to_video(Options& o);

}  // namespace app
