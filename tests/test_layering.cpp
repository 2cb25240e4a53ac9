// test_layering: the configure refuses a demo core that includes any platform header but the
// boundary, however the path is spelt, or any host library, and a platform that includes the demo
// or the player; each case on a scratch copy of the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct IncludeCase {
  const char* name;
  const char* file;  // below src/demo/
  const char* line;  // appended to it
};

void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.line; }

// The files of the source tree that git tracks, relative to it: never a build folder, whatever
// its name or place.
std::vector<std::string> tracked_files() {
  testing_support::ChildRequest request;
  request.program = FLAMECUBE_GIT;
  request.args = {"-C", FLAMECUBE_SOURCE_DIR, "ls-files", "--cached"};
  const testing_support::ChildResult r = testing_support::run_child(request);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  std::vector<std::string> files;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

// A scratch copy of the tracked files that the configure reads first: the top CMakeLists.txt,
// cmake/ and src/; with `whole`, every tracked file.
fs::path scratch_tree(const std::string& name, bool whole) {
  static const std::vector<std::string> files = tracked_files();
  const fs::path source(FLAMECUBE_SOURCE_DIR);
  fs::path tree = fs::path(testing_support::fresh_folder("layering-" + name)) / "tree";
  for (const std::string& file : files) {
    const std::string top = file.substr(0, file.find('/'));
    if (!whole && top != "CMakeLists.txt" && top != "cmake" && top != "src") continue;
    std::error_code ec;
    if (!fs::exists(source / file, ec)) continue;  // deleted in the work tree, not yet in git
    fs::create_directories((tree / file).parent_path());
    fs::copy_file(source / file, tree / file);
  }
  return tree;
}

testing_support::ChildResult configure(const fs::path& tree) {
  testing_support::ChildRequest request;
  request.program = FLAMECUBE_CMAKE;
  request.args = {"-S", tree.string(), "-B", (tree / "build").string(), "-DFLAMECUBE_BENCH=OFF"};
  return testing_support::run_child(request);
}

// CMake wraps its messages at spaces: one space for every run of white space.
std::string one_line(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const bool space = ch == ' ' || ch == '\n' || ch == '\t';
    if (!space) out += ch;
    if (space && !out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

void append(const fs::path& file, const std::string& line) {
  std::ofstream(file, std::ios::app) << "\n" << line << "\n";
}

class RefusedInclude : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(RefusedInclude, FailsTheConfigureNamingTheFile) {
  const IncludeCase& c = GetParam();
  const fs::path tree = scratch_tree(c.name, false);
  append(tree / "src/demo" / c.file, c.line);
  const testing_support::ChildResult r = configure(tree);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.status, 0) << "the configure accepted " << c.line;
  const std::string err = one_line(r.err);
  EXPECT_NE(err.find("may include only platform/platform.h"), std::string::npos) << r.err;
  EXPECT_NE(err.find(std::string("src/demo/") + c.file + ":"), std::string::npos) << r.err;
  fs::remove_all(tree.parent_path());
}

const IncludeCase kRefused[] = {
    // Platform headers, spelt every way the compiler would find them.
    {"AudioEngineRelative", "rtl.cpp", "#include \"../platform/audio/engine.h\""},
    {"CaptureFromSrc", "rtl.cpp", "#include \"platform/capture/png.h\""},
    {"PcRelative", "dbuffer.cpp", "#include \"../platform/common/pc.h\""},
    {"MachineFromSubfolder", "scenes/main.cpp", "#include \"../../platform/machine/machine.h\""},
    {"SdlBackend", "mcga.h", "#include \"../platform/sdl/sdl_host.h\""},
    {"HeadlessDotted", "rtl.cpp", "#include \"./../platform/./headless/headless.h\""},
    {"IoThroughBoundaryFolder", "rtl.cpp", "#include \"../platform/../platform/io/say.h\""},
    {"AngleBrackets", "rtl.cpp", "#include <platform/common/stop.h>"},
    {"ThePlayer", "rtl.cpp", "#include \"../app/setup/options.h\""},
    // Host libraries.
    {"Sdl", "rtl.cpp", "#include <SDL.h>"},
    {"Sdl2Folder", "rtl.cpp", "#include <SDL2/SDL.h>"},
    {"SdlQuoted", "rtl.cpp", "#include \"SDL.h\""},
    {"Libavcodec", "rtl.cpp", "#include <libavcodec/avcodec.h>"},
    {"Libswscale", "rtl.cpp", "#include <libswscale/swscale.h>"},
    {"AdPlug", "musik2/opl.cpp", "#include <adplug/emuopl.h>"},
    {"Libpng", "rtl.cpp", "#include <png.h>"},
    {"Zlib", "rtl.cpp", "#include <zlib.h>"},
    {"Ebur128", "rtl.cpp", "#include <ebur128.h>"},
    {"Posix", "rtl.cpp", "#include <unistd.h>"},
    // Directives written unusually.
    {"SpacedDirective", "rtl.cpp", "  #  include <SDL.h>"},
    {"Digraph", "rtl.cpp", "%:include <zlib.h>"},
    {"CommentInDirective", "rtl.cpp", "#/* a comment */include <png.h>"},
    {"ContinuedLine", "rtl.cpp", "#include \\\n<png.h>"},
    {"IncludeNext", "rtl.cpp", "#include_next <SDL.h>"},
    {"Macro", "rtl.cpp", "#define HOST <SDL.h>\n#include HOST"},
};

INSTANTIATE_TEST_SUITE_P(Layering, RefusedInclude, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The boundary, however spelt, the core's own headers and the standard library pass.
TEST(Layering, TheBoundaryAndTheStandardLibraryPass) {
  const fs::path tree = scratch_tree("allowed", true);
  append(tree / "src/demo/rtl.cpp", "#include \"../platform/platform.h\"");
  append(tree / "src/demo/rtl.cpp", "#include \"../platform/../platform/platform.h\"");
  append(tree / "src/demo/scenes/main.cpp", "#include <platform/platform.h>\n#include \"../wrap16.h\"");
  append(tree / "src/demo/rtl.cpp", "#include <cstdint>\n#include <vector>");
  const testing_support::ChildResult r = configure(tree);
  EXPECT_TRUE(r.exited && r.status == 0) << r.err;
  EXPECT_EQ(one_line(r.err).find("may include only"), std::string::npos) << r.err;
  fs::remove_all(tree.parent_path());
}

// ---- The platform reaches neither up into the demo nor into the player ----

struct PlatformCase {
  const char* name;
  const char* file;  // below src/platform/
  const char* line;
  const char* lies_in;
};

void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.line; }

class RefusedPlatformInclude : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(RefusedPlatformInclude, FailsTheConfigureNamingTheFile) {
  const PlatformCase& c = GetParam();
  const fs::path tree = scratch_tree(std::string("platform-") + c.name, false);
  append(tree / "src/platform" / c.file, c.line);
  const testing_support::ChildResult r = configure(tree);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.status, 0) << "the configure accepted " << c.line;
  const std::string err = one_line(r.err);
  EXPECT_NE(err.find("the platform may include neither the demo"), std::string::npos) << r.err;
  EXPECT_NE(err.find(std::string("src/platform/") + c.file + ":"), std::string::npos) << r.err;
  EXPECT_NE(err.find(std::string("lies in ") + c.lies_in), std::string::npos) << r.err;
  fs::remove_all(tree.parent_path());
}

const PlatformCase kRefusedPlatform[] = {
    {"DemoRelative", "web/web_host.cpp", "#include \"../../demo/scenes.h\"", "src/demo"},
    {"DemoFromSrc", "common/pc.cpp", "#include \"demo/musik2.h\"", "src/demo"},
    {"DemoAngleBrackets", "headless/headless.cpp", "#include <demo/render.h>", "src/demo"},
    {"PlayerRelative", "sdl/sdl_host.cpp", "#include \"../../app/setup/options.h\"", "src/app"},
    {"PlayerDotted", "player/controls.cpp", "#include \"./../../app/./run.h\"", "src/app"},
    {"PlayerInAHeader", "machine/timer.h", "#include \"app/setup/run_setup.h\"", "src/app"},
};

INSTANTIATE_TEST_SUITE_P(PlatformLayering, RefusedPlatformInclude, ::testing::ValuesIn(kRefusedPlatform),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
