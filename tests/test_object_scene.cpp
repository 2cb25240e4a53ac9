// Tests of the object scene: its phases frame by frame, Escape, and the headless run's frame log
// against the one recorded in the repository.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/dbuffer.h"
#include "demo/render.h"
#include "demo/scenes.h"
#include "support/fake_host.h"
#include "support/files.h"

using testing_support::DemoTest;

namespace {

constexpr int kMarker = 5;  // a pixel of row 0: no triangle or fire pass ever touches it
constexpr uint8_t kMarked = 77;

// What a presented frame shows of the scene's state.
struct Seen {
  int32_t turn;
  int16_t gsinpos;
  bool drew;     // some depth word was written: triangles were drawn this frame
  bool cleared;  // the marker left by the previous frame is gone
};

class ObjectSceneTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    demo::setup();
  }

  std::vector<Seen> play() {
    std::vector<Seen> seen;
    plat::pc().hooks.on_frame = [&seen](const plat::Machine&, const plat::RunState&) {
      auto untouched = [](const uint16_t* z) {
        return std::all_of(z, z + demo::kZWords, [](uint16_t w) { return w == demo::kZFar; });
      };
      const bool drew = !untouched(demo::zbuffer1) || !untouched(demo::zbuffer2);
      seen.push_back({demo::turn, demo::gsinpos, drew, demo::page2[kMarker] != kMarked});
      demo::page2[kMarker] = kMarked;
    };
    demo::part2();
    plat::pc().hooks.on_frame = nullptr;
    return seen;
  }
  void escape_from(uint32_t frame) { plat::pc().run.add_key({plat::kStageObject, frame, 1}); }
};

int last_frame_where(const std::vector<Seen>& seen, bool (*test)(const Seen&)) {
  for (int f = static_cast<int>(seen.size()) - 1; f >= 0; --f) {
    if (test(seen[static_cast<std::size_t>(f)])) return f;
  }
  return -1;
}

TEST_F(ObjectSceneTest, WithoutAKeyTheScenePlaysItsPhases) {
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 2340u);
  EXPECT_EQ(demo::turn, 2340);
  EXPECT_FALSE(seen[0].drew);  // shape 0: every vertex at the origin
  EXPECT_EQ(last_frame_where(seen, [](const Seen& s) { return s.drew; }), 2219);
  EXPECT_EQ(last_frame_where(seen, [](const Seen& s) { return s.cleared; }), 1164);
  for (std::size_t f = 1; f < seen.size(); ++f) {
    EXPECT_EQ(seen[f].cleared, f <= 1164) << "frame " << f;
    EXPECT_EQ(seen[f].turn, static_cast<int32_t>(f) + 1) << "frame " << f;
  }
  // The plasma's first position moves once per frame up to frame 1139, then stays.
  EXPECT_EQ(seen[1139].gsinpos, 1140 % 256);
  EXPECT_EQ(seen[1140].gsinpos, 1140 % 256);
  EXPECT_EQ(seen[2339].gsinpos, 1140 % 256);
}

TEST_F(ObjectSceneTest, EscapeInTheFirstFrameStillPlaysTheFirstPass) {
  escape_from(0);
  const std::vector<Seen> seen = play();
  EXPECT_EQ(seen.size(), 180u);
  for (const Seen& s : seen) {
    EXPECT_FALSE(s.drew);
    EXPECT_EQ(s.gsinpos, 0);  // no plasma step was made
    EXPECT_EQ(s.turn, 3001);  // set back to 3000 in every frame while the key is down
  }
}

TEST_F(ObjectSceneTest, EscapeAtTheLastAngleOfAPassEndsWithIt) {
  escape_from(179);  // yrot 358
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 180u);
  EXPECT_EQ(seen[178].turn, 179);
  EXPECT_TRUE(seen[178].drew);
  EXPECT_EQ(seen[179].turn, 3001);
  EXPECT_FALSE(seen[179].drew);
}

TEST_F(ObjectSceneTest, EscapeInsideAPassRunsThatPassOut) {
  escape_from(200);
  const std::vector<Seen> seen = play();
  ASSERT_EQ(seen.size(), 360u);
  EXPECT_TRUE(seen[199].drew);
  for (std::size_t f = 200; f < seen.size(); ++f) {
    EXPECT_FALSE(seen[f].drew) << "frame " << f;
    EXPECT_FALSE(seen[f].cleared) << "frame " << f;
  }
}

// The object scene on its own, headless: every frame's screen and palette checksums, as
// recorded in the repository.
constexpr char kReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/object_scene.framelog";

std::string object_arguments(const std::string& log) {
  return "--headless --scene object --scancode wait:1:1 --frame-log '" + log + "'";
}

using testing_support::read_lines;

TEST(ObjectSceneRun, RepeatsTheRecordedFrameLog) {
  const std::string log = (std::filesystem::path(::testing::TempDir()) /
                           ("flamecube_object_scene_" + std::to_string(getpid()) + ".framelog"))
                              .string();
  const std::string command = std::string("'") + FLAMECUBE_BINARY + "' " + object_arguments(log) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::string> got = read_lines(log);
  std::filesystem::remove(log);
  ASSERT_EQ(got.size(), 2340u);

  ASSERT_TRUE(std::filesystem::exists(kReference))
      << "no recorded log; record it with: build/flamecube " << object_arguments(kReference);
  const std::vector<std::string> want = read_lines(kReference);
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
  }
}

}  // namespace
