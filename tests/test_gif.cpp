// --gif: a clip's pictures against its PNG frames doubled and the credits' screen, its delays and its loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/timeline.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/media.h"
#include "support/png_files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;

constexpr char kCreditsReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/credits-text.png";
constexpr int kFps = 35;

ChildResult run_in(const fs::path& dir, std::vector<std::string> args) {
  ChildRequest r;
  r.cwd = dir.string();
  r.args = {"--headless", "--seed", "3"};
  r.args.insert(r.args.end(), args.begin(), args.end());
  return testing_support::run_child(r);
}

// A PNG frame (320 by 200) with each pixel doubled, or a 640 by 400 PNG as it is, as RGB.
std::vector<uint8_t> at_640x400(const fs::path& png) {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> rgb = testing_support::read_rgb_png(png.string(), w, h);
  if (w == 640 && h == 400) return rgb;
  if (w != 320 || h != 200) return {};
  std::vector<uint8_t> out(640u * 400 * 3);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      std::copy_n(&rgb[(static_cast<std::size_t>(y / 2) * 320 + x / 2) * 3], 3,
                  &out[(static_cast<std::size_t>(y) * 640 + x) * 3]);
  return out;
}

// The hundredths at which frame n of the clip begins: the delays keep the frame rate on average.
int64_t hundredths(int64_t n) { return (n * 200 + kFps) / (2 * kFps); }

}  // namespace

// object:1000 to object:1034: 35 pictures, each the PNG frame doubled, at the frames' moments in
// hundredths, and a file that loops for ever.
TEST(Gif, AClipIsEveryFrameDoubledAtItsMoment) {
  const fs::path dir = testing_support::fresh_folder("gif");
  fs::create_directory(dir / "frames");
  const ChildResult r =
      run_in(dir, {"--from", "object:1000", "--to", "object:1034", "--gif", "clip.gif", "--png-dir", "frames"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  std::vector<int64_t> differing;
  const testing_support::Decoded gif = testing_support::decode(dir / "clip.gif", [&](int64_t n, const auto& rgb) {
    if (rgb != at_640x400(dir / "frames" / ("object-" + std::to_string(1000 + n) + ".png"))) differing.push_back(n);
  });
  EXPECT_EQ(gif.video_codec, AV_CODEC_ID_GIF);
  EXPECT_EQ(gif.width, 640);
  EXPECT_EQ(gif.height, 400);
  ASSERT_EQ(gif.frames, 35);
  EXPECT_TRUE(differing.empty()) << differing.size() << " pictures differ, the first " << differing.front();
  ASSERT_EQ(gif.time_base.num * 100, gif.time_base.den);
  for (int64_t n = 0; n < gif.frames; ++n) EXPECT_EQ(gif.pts[static_cast<std::size_t>(n)], hundredths(n)) << n;
  // The looping extension: NETSCAPE2.0, loop count 0 (for ever).
  const std::vector<uint8_t> bytes = testing_support::read_bytes((dir / "clip.gif").string());
  const std::string loop = std::string("NETSCAPE2.0") + '\x03' + '\x01' + '\0' + '\0';
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), loop.begin(), loop.end()), bytes.end());
  fs::remove_all(dir);
}

// Across the end of the object scene into the credits: the last frames, which repeat, as one
// picture for as long as they last, then the credits' text screen as the video draws it.
TEST(Gif, EqualFramesAreOnePictureAndTheCreditsAreTheTextScreen) {
  const fs::path dir = testing_support::fresh_folder("gif_credits");
  fs::create_directory(dir / "frames");
  const ChildResult r =
      run_in(dir, {"--from", "object:2330", "--to", "wait:20", "--gif", "end.gif", "--png-dir", "frames"});
  ASSERT_TRUE(r.exited && r.status == 0) << r.err;
  // Which of the scene's last frames differ from the one before.
  std::vector<int> firsts;
  std::vector<uint8_t> last;
  for (int f = 2330; f < 2340; ++f) {
    std::vector<uint8_t> rgb = at_640x400(dir / "frames" / ("object-" + std::to_string(f) + ".png"));
    if (rgb != last) firsts.push_back(f);
    last = std::move(rgb);
  }
  const std::vector<uint8_t> credits = at_640x400(kCreditsReference);
  ASSERT_FALSE(credits.empty());
  std::vector<std::vector<uint8_t>> pictures;
  const testing_support::Decoded gif =
      testing_support::decode(dir / "end.gif", [&](int64_t, const auto& rgb) { pictures.push_back(rgb); });
  ASSERT_EQ(pictures.size(), firsts.size() + 1);
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    EXPECT_EQ(pictures[i], at_640x400(dir / "frames" / ("object-" + std::to_string(firsts[i]) + ".png"))) << i;
    EXPECT_EQ(gif.pts[i], hundredths(firsts[i] - 2330)) << i;
  }
  EXPECT_EQ(pictures.back(), credits);
  EXPECT_EQ(gif.pts.back(), hundredths(10));  // the credits from the scene's end
  fs::remove_all(dir);
}
