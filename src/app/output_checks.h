// output_checks: every output the options name, checked together before any work; the video a run without a display
// makes.
#pragma once

#include <string>
#include <vector>

#include "../platform/io/output_target.h"
#include "setup/options.h"

namespace app {

// One file an option writes.
struct NamedOutput {
  const char* option;     // "--wav"
  std::string name;       // as given
  const char* extension;  // what a regular file's name must end in ("a|b": either); "" for any
  plat::Naming naming = plat::Naming::given;
};

// The files the options ask for, in the option table's order (the PNG folder apart).
std::vector<NamedOutput> named_outputs(const Options& o);

// Checks every output before any work: each must be creatable (not a folder, its folder there
// and writable), a regular file's name must carry its format's extension, the PNG folder must be
// a writable folder or one its writable parent can take, and no two outputs may name one file. false with one line in
// `error` (exit status 2). Devices, pipes and standard output ("-") are written as they are.
bool check_outputs(const Options& o, std::string& error);

// --png-dir's folder, made when it is missing (one level: check_outputs() has seen that its parent
// takes it). false with one line in `error`.
bool make_png_folder(const std::string& dir, std::string& error);
// "frames/" as "frames" (on Windows "frames\\" too); "/" stays.
std::string without_trailing_slashes(std::string dir);

// Whether an output goes to standard output, which then gets nothing else (not the credits).
bool writes_standard_output(const Options& o);

// No display could be opened: with no output asked for, the run is rendered to flamecube.mp4 in
// the current folder instead (headless), or to flamecube-2.mp4 and so on when that exists, and a
// line on stderr says so. true when it did.
bool fall_back_to_video(Options& o);

}  // namespace app
