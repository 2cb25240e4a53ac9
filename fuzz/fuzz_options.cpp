// fuzz_options: the command line parser with arbitrary argument lists (the input split on NUL bytes).
#include <algorithm>
#include <string>
#include <vector>

#include "app/setup/options.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "fuzz_options";

bool one_of(const std::string& v, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&v](const char* a) { return v == a; });
}

// An accepted command line leaves every value inside what its option allows.
void check_accepted(const app::Options& o) {
  fuzzing::check(o.fps >= 0 && o.fps <= 1000, kTarget, "fps out of range");
  fuzzing::check(o.scale >= 0 && o.scale <= 16, kTarget, "scale out of range");
  fuzzing::check(o.png_scale >= 1 && o.png_scale <= 16, kTarget, "png scale out of range");
  fuzzing::check(o.video_width >= 16 && o.video_width <= 7680 && o.video_width % 2 == 0, kTarget, "bad video width");
  fuzzing::check(o.video_height >= 16 && o.video_height <= 4320 && o.video_height % 2 == 0, kTarget,
                 "bad video height");
  fuzzing::check(one_of(o.scene, {"all", "picture", "object", "none"}), kTarget, "scene not a scene: " + o.scene);
  plat::OplCore core = plat::OplCore::nuked;
  fuzzing::check(plat::opl_core_from_name(o.opl_core, core), kTarget, "unknown core: " + o.opl_core);
  for (const auto& key : o.scancodes) {
    fuzzing::check(plat::is_stage_name(key.stage), kTarget, "scancode stage: " + key.stage);
  }
}

// A refused command line says why in one of the parser's own forms.
void check_refused(const std::string& error) {
  const bool known = error.rfind("unknown option: ", 0) == 0 || error.rfind("option ", 0) == 0 ||
                     error.rfind("bad value for ", 0) == 0;
  fuzzing::check(known, kTarget, "unexpected message: " + error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Each NUL ends an argument; the bytes after the last NUL are one more argument.
  std::vector<std::string> args{"flamecube"};
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  if (!cur.empty()) args.push_back(cur);
  std::vector<const char*> argv;
  argv.reserve(args.size());
  for (const auto& a : args) argv.push_back(a.c_str());

  app::Options first;
  const std::string error = app::parse_options(static_cast<int>(argv.size()), argv.data(), first);
  if (error.empty()) {
    check_accepted(first);
  } else {
    check_refused(error);
  }
  // The same line parses the same way twice.
  app::Options second;
  fuzzing::check(app::parse_options(static_cast<int>(argv.size()), argv.data(), second) == error, kTarget,
                 "a second parse gave another answer");
  return 0;
}
