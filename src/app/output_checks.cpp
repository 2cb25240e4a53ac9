// output_checks: resolves each output once at start-up and refuses what could not be written or would clash.
#include "output_checks.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "../platform/io/files.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"

namespace app {

namespace {

// Turns the options' output names into a list, resolves each to a target and refuses bad names,
// wrong extensions and clashes with one line. The checks, the standard-output test and the video
// fallback all start from named_outputs(), so they agree on what was asked for. The fallback only
// puts a name into the options; check_outputs() has to run on them afterwards for that name to be
// checked.
constexpr const char* kFallbackVideo = "flamecube";
constexpr int kFallbackNames = 1000;

// Only the leaf's letters are lowered, so ext must come in lower case: "RUN.WAV" then ends with
// ".wav".
bool ends_with(const std::string& leaf, const std::string& ext) {
  if (leaf.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = leaf[leaf.size() - ext.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != ext[i]) return false;
  }
  return true;
}

// A regular file's name must carry one of the format's extensions ("a|b"), after at least one
// other character.
bool check_extension(const NamedOutput& out, const plat::OutputTarget& target, std::string& error) {
  const std::string allowed = out.extension;
  if (allowed.empty() || !target.atomic()) return true;
  const std::string leaf = plat::leaf_of(target.path);
  std::string expected;
  // With ".mp4|.mkv" the first pass stops at the bar at 4, the second runs from 5 to the size, 9,
  // and from becomes 10, which ends the loop.
  for (std::size_t from = 0; from <= allowed.size();) {
    const std::size_t bar = std::min(allowed.find('|', from), allowed.size());
    const std::string ext = allowed.substr(from, bar - from);
    if (ends_with(leaf, ext) && leaf.size() > ext.size()) return true;
    if (leaf.size() == ext.size() && ends_with(leaf, ext)) {
      error = "no file name before the extension for " + std::string(out.option) + ": " + out.name;
      return false;
    }
    expected += (expected.empty() ? "" : " or ") + ext;
    from = bar + 1;
  }
  error = "unknown extension for " + std::string(out.option) + ": " + out.name + " (expected " + expected + ")";
  return false;
}

bool check_folder(const std::string& dir, std::string& error) {
  int err = plat::folder_problem(dir);
  // A folder still to come is made (one level, as screenshots' is): its parent must take it.
  if (err == ENOENT) err = plat::folder_problem(plat::folder_of(without_trailing_slashes(dir)));
  if (err == 0) return true;
  error = "cannot write PNG frames into " + dir + ": " + plat::error_text(err);
  return false;
}

}  // namespace

std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && plat::leaf_of(dir).empty()) dir.pop_back();  // this system's separators
  return dir;
}

bool make_png_folder(const std::string& dir, std::string& error) {
  if (plat::make_folder(without_trailing_slashes(dir))) return true;
  error = "cannot create the PNG folder " + dir + ": " + plat::error_text(errno);
  return false;
}

std::vector<NamedOutput> named_outputs(const Options& o) {
  const NamedOutput all[] = {
      {"--frame-log", o.frame_log, ""},  {"--export-song", o.export_song, ""},
      {"--opl-log", o.opl_log, ""},      {"--wav", o.wav, ".wav"},
      {"--video", o.video, ".mp4|.mkv"}, {"--dro", o.dro, ".dro"},
      {"--vgm", o.vgm, ".vgm"},          {"--gif", o.gif, ".gif"},
  };
  std::vector<NamedOutput> asked;
  for (NamedOutput out : all) {
    // The mark makes check_outputs() resolve this name with resolve_made_up() instead of
    // resolve_output().
    if (o.video_made_up && std::string(out.option) == "--video") out.naming = plat::Naming::made_up;
    if (!out.name.empty()) asked.push_back(out);
  }
  return asked;
}

bool check_outputs(const Options& o, std::string& error) {
  std::vector<plat::OutputTarget> targets;
  const std::vector<NamedOutput> outputs = named_outputs(o);
  for (const NamedOutput& out : outputs) {
    plat::OutputTarget target;
    const bool resolved = out.naming == plat::Naming::made_up ? plat::resolve_made_up(out.name, target, error)
                                                              : plat::resolve_output(out.name, target, error);
    if (!resolved || !check_extension(out, target, error)) return false;
    // targets[i] belongs to outputs[i], because every output that passes adds exactly one target;
    // the message relies on this to name the earlier option.
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (plat::same_file(targets[i], target)) {
        error = std::string(outputs[i].option) + " " + plat::output_name(outputs[i].name) + " and " + out.option + " " +
                plat::output_name(out.name) + " name the same file";
        return false;
      }
    }
    targets.push_back(target);
  }
  return o.png_dir.empty() || check_folder(o.png_dir, error);
}

bool writes_standard_output(const Options& o) {
  plat::OutputTarget out;
  std::string error;
  // Standard output is resolved like any output and compared with same_file(), so a name other
  // than "-" that leads to the same place counts too.
  if (!plat::resolve_output("-", out, error)) return false;
  for (const NamedOutput& named : named_outputs(o)) {
    plat::OutputTarget target;
    if (plat::resolve_output(named.name, target, error) && plat::same_file(target, out)) return true;
  }
  return false;
}

bool fall_back_to_video(Options& o) {
  // Set before the early return: the run goes headless even when no video is made and the result
  // is false.
  o.headless = true;
  if (!named_outputs(o).empty() || !o.png_dir.empty() || o.timedemo) return false;
  // The first free name: an earlier run's video stays.
  const std::string first = std::string(kFallbackVideo) + ".mp4";
  // Tries flamecube.mp4, then flamecube-2.mp4 up to flamecube-1000.mp4, and stops at the first
  // name not taken; o.video is empty on entry, since named_outputs() would have listed it.
  for (int n = 1; n <= kFallbackNames && o.video.empty(); ++n) {
    const std::string name = n == 1 ? first : std::string(kFallbackVideo) + "-" + std::to_string(n) + ".mp4";
    if (!plat::name_taken(name)) o.video = name;
  }
  o.video_made_up = !o.video.empty();
  if (o.video.empty()) {
    plat::say("no free name for the video (" + first + " to " + kFallbackVideo + "-" + std::to_string(kFallbackNames) +
              ".mp4 exist); running headless");
    return false;
  }
  plat::say("rendering the run to " + o.video + " instead" + (o.video != first ? " (" + first + " exists)" : ""));
  return true;
}

}  // namespace app
