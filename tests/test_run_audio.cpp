// The whole run's sound on every emulator core, measured with libebur128: level, peaks, DC, clipping, the tail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/setup/options.h"
#include "measure.h"
#include "platform/audio/engine.h"
#include "render.h"
#include "support/files.h"

namespace {

using plat::OplCore;

constexpr double kTargetLufs = -16.0;

audiocheck::Report measured(const std::vector<int16_t>& samples) {
  audiocheck::Report r;
  std::string error;
  EXPECT_TRUE(audiocheck::measure(samples, plat::AudioEngine::kRate, plat::AudioEngine::kChannels, r, error)) << error;
  return r;
}

}  // namespace

TEST(RunAudio, EveryCoreIsStagedCleanlyAndAtTheDefaultCoresLoudness) {
  double default_lufs = 0.0;
  for (OplCore core : {OplCore::nuked, OplCore::woody, OplCore::mame, OplCore::ken}) {
    SCOPED_TRACE(plat::opl_core_name(core));
    const audiocheck::Rendered run = audiocheck::render_run(core);
    const audiocheck::Report r = measured(run.samples);
    EXPECT_EQ(run.clipped_here, 0u);  // the output stage adds no clipping...
    EXPECT_EQ(r.at_limits, 0u);       // ...and what the emulator clipped is brought down from the limits
    EXPECT_LT(std::fabs(r.dc), 0.001);
    EXPECT_LE(r.true_peak_dbtp, -1.0);
    EXPECT_LT(r.last_sample_dbfs, -60.0);  // the tail dies away or fades out: no click at the end
    if (core == OplCore::nuked) {
      default_lufs = r.integrated_lufs;
      EXPECT_NEAR(r.integrated_lufs, kTargetLufs, 1.0);
      EXPECT_EQ(run.clipped_in_chip, 0u);
      EXPECT_LT(r.last_50ms_dbfs, -60.0);  // its tail ends by dying away, not at the cap
    } else {
      EXPECT_NEAR(r.integrated_lufs, default_lufs, 1.0);
    }
  }
}

TEST(RunAudio, TheWavOfAHeadlessRunHoldsExactlyThatSound) {
  const std::string wav = (std::filesystem::path(::testing::TempDir()) / "flamecube_run_audio.wav").string();
  const char* args[] = {"flamecube", "--headless", "--seed", "1", "--wav", wav.c_str()};
  app::Options o;
  ASSERT_EQ(app::parse_options(static_cast<int>(std::size(args)), args, o), "");
  ASSERT_EQ(app::run(o), 0);
  const std::vector<uint8_t> bytes = testing_support::read_bytes(wav);
  std::filesystem::remove(wav);
  ASSERT_GT(bytes.size(), 44u);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
  const audiocheck::Rendered run = audiocheck::render_run(OplCore::nuked);
  ASSERT_EQ(samples.size(), run.samples.size());
  EXPECT_TRUE(samples == run.samples);
}
