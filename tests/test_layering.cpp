// test_layering: the configure refuses a demo core that includes any platform header but the
// boundary, however the path is spelt, or any host library; each case on a scratch copy of the tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

struct IncludeCase {
  const char* name;
  const char* file;  // below src/demo/
  const char* line;  // appended to it
};

void PrintTo(const IncludeCase& c, std::ostream* os) { *os << c.line; }

// A scratch copy of what the configure reads first: the top CMakeLists.txt, cmake/ and src/; with
// `whole`, everything but the repository and the build folders.
fs::path scratch_tree(const std::string& name, bool whole) {
  const fs::path source(FLAMECUBE_SOURCE_DIR);
  fs::path tree = fs::path(testing_support::fresh_folder("layering-" + name)) / "tree";
  fs::create_directories(tree);
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string top = entry.path().filename().string();
    if (top == ".git" || top.rfind("build", 0) == 0) continue;
    if (!whole && top != "CMakeLists.txt" && top != "cmake" && top != "src") continue;
    fs::copy(entry.path(), tree / top, fs::copy_options::recursive);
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
    {"ThePlayer", "rtl.cpp", "#include \"../app/options.h\""},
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

}  // namespace
