// bench_export: whole video exports of the seeded run as a user starts them: speed, processor use, peak memory.
//
// Each iteration runs the player binary (FLAMECUBE_EXPORT_BINARY, or this build's) and reports
// the video's seconds per second of real time (x_real_time), the processor time over the real
// time (cores) and the peak resident memory (peak_MB) of the process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/common/screen_shape.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kFps = plat::kStandardFps;  // the exports' frame rate

struct Export {
  bool ok = false;
  double wall = 0.0, cpu = 0.0, peak_mb = 0.0, video_seconds = 0.0;
};

// One export, its standard error read for the video's length ("N frames").
Export run_export(const std::vector<std::string>& args, const fs::path& dir) {
  const char* chosen = std::getenv("FLAMECUBE_EXPORT_BINARY");
  const std::string binary = chosen != nullptr ? chosen : FLAMECUBE_BINARY;
  std::vector<std::string> words = {binary};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string err = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Export out;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return out;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return out;
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  out.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  out.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"(: (\d+) frames)"))) out.video_seconds = std::stod(m[1]) / kFps;
  out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.video_seconds > 0;
  return out;
}

void BM_VideoExport(benchmark::State& state, std::vector<std::string> args) {
  const fs::path dir = fs::temp_directory_path() / ("flamecube_bench_export_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (std::string& a : args)
    if (a.rfind("out.", 0) == 0) a = (dir / a).string();
  Export last;
  for (auto _ : state) {
    last = run_export(args, dir);
    if (!last.ok) {
      state.SkipWithError("the export failed");
      break;
    }
    state.SetIterationTime(last.wall);
  }
  fs::remove_all(dir);
  state.counters["x_real_time"] = last.video_seconds / last.wall;
  state.counters["cores"] = last.cpu / last.wall;
  state.counters["peak_MB"] = last.peak_mb;
}

const std::vector<std::string> kRun = {"--headless", "--seed", "1"};

std::vector<std::string> with(std::vector<std::string> more) {
  std::vector<std::string> args = kRun;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

BENCHMARK_CAPTURE(BM_VideoExport, mp4, with({"--video", "out.mp4"}))
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_VideoExport, mp4_444, with({"--video-chroma", "444", "--video", "out.mp4"}))
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_VideoExport, mkv, with({"--video", "out.mkv"}))
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);
// The largest size, over the picture scene and the credits only.
BENCHMARK_CAPTURE(BM_VideoExport, mp4_largest_picture,
                  with({"--scene", "picture", "--video-size", "3840x2400", "--video", "out.mp4"}))
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
