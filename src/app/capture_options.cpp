// capture_options: extension and folder checks, and the fallback to a video.
#include "capture_options.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "../platform/io/say.h"

namespace app {

namespace {

// Vets the capture options, leaving the first complaint in error, and supplies a video when a run
// has to go headless with no output asked for. The checks let empty options through as not asked
// for, and look at file names before the PNG folder. They create nothing, so the folder has to
// exist already.
constexpr const char* kFallbackVideo = "flamecube.mp4";

// Only the path's letters are lowered, so ext has to arrive in lower case, dot included: "A.MP4"
// matches ".mp4".
bool has_extension(const std::string& path, const std::string& ext) {
  // A bare ".mp4" is refused, 4 being no more than 4, and the index below cannot wrap under zero.
  if (path.size() <= ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = path[path.size() - ext.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != ext[i]) return false;
  }
  return true;
}

// An option's file must carry the format's extension.
bool check_extension(const std::string& option, const std::string& path, const std::string& ext, std::string& error) {
  if (path.empty() || has_extension(path, ext)) return true;
  error = "unknown extension for " + option + ": " + path + " (expected " + ext + ")";
  return false;
}

bool check_video(const Options& o, std::string& error) {
  if (o.video.empty() || has_extension(o.video, ".mp4")) return true;
  if (!has_extension(o.video, ".mkv")) {
    error = "unknown extension for --video: " + o.video + " (expected .mp4 or .mkv)";
    return false;
  }
  if (o.video_size_given || o.video_chroma != "420") {
    error = "--video-size and --video-chroma are for MP4 video; " + o.video + " is always 640x400 RGB";
    return false;
  }
  return true;
}

bool check_folder(const std::string& dir, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    // is_directory() is also false for a missing path, so a second query picks the wording.
    const int err = std::filesystem::exists(dir, ec) ? ENOTDIR : ENOENT;
    error = "cannot write PNG frames into " + dir + ": " + std::strerror(err);
    return false;
  }
  // Adding files to a folder takes search permission as well as write permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "cannot write PNG frames into " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool check_capture_options(const Options& o, std::string& error) {
  if (!check_extension("--dro", o.dro, ".dro", error) || !check_extension("--vgm", o.vgm, ".vgm", error) ||
      !check_video(o, error))
    return false;
  return o.png_dir.empty() || check_folder(o.png_dir, error);
}

bool archival_video(const Options& o) { return has_extension(o.video, ".mkv"); }

bool fall_back_to_video(Options& o) {
  // Set before the outputs are looked at, so the run is headless even when false is returned.
  o.headless = true;
  const bool outputs = !o.video.empty() || !o.png_dir.empty() || !o.dro.empty() || !o.vgm.empty() || !o.wav.empty() ||
                       !o.opl_log.empty() || !o.frame_log.empty() || o.timedemo;
  if (outputs) return false;
  o.video = kFallbackVideo;
  plat::say(std::string("rendering the run to ") + kFallbackVideo + " instead");
  return true;
}

}  // namespace app
