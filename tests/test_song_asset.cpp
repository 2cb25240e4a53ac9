// Checks that the built-in song file assets/song.sng has the shape the demo's music relies on.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

constexpr std::size_t kVoices = 7;
constexpr std::size_t kSteps = 256;
constexpr std::size_t kHeaderSize = 5 * kVoices;
constexpr std::uint8_t kNoNote = 12;

class SongAsset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bytes_ = testing_support::read_bytes(std::string(FLAMECUBE_SOURCE_DIR) + "/assets/song.sng");
  }

  static std::uint8_t oktav(std::size_t step, std::size_t voice) { return at(step, voice, 0); }
  static std::uint8_t note(std::size_t step, std::size_t voice) { return at(step, voice, 1); }

  static std::vector<std::uint8_t> bytes_;

 private:
  // voice is 0-based here: track 0 is voice 1.
  static std::uint8_t at(std::size_t step, std::size_t voice, std::size_t which) {
    return bytes_.at(kHeaderSize + 14 * step + 2 * voice + which);
  }
};

std::vector<std::uint8_t> SongAsset::bytes_;

TEST_F(SongAsset, SizeHeaderAndOpeningStepsAreExact) {
  ASSERT_EQ(bytes_.size(), kHeaderSize + kSteps * kVoices * 2);
  ASSERT_EQ(bytes_.size(), 3619u);

  // attack, decay, sustain, release and waveform, each for voices 1 to 7
  const std::vector<std::uint8_t> header{
      6, 4, 4, 4, 4, 4, 12, 5, 2, 2, 2, 2, 2, 5, 5, 2, 2, 2, 2, 2, 12, 4, 2, 2, 2, 2, 2, 12, 2, 3, 0, 0, 3, 3, 1,
  };
  EXPECT_EQ(std::vector<std::uint8_t>(bytes_.begin(), bytes_.begin() + kHeaderSize), header);

  const std::vector<std::uint8_t> opening{
      0x05, 0x01, 0x02, 0x01, 0x01, 0x0C, 0x01, 0x01, 0x02, 0x08, 0x04, 0x04, 0x01, 0x0C,
      0x05, 0x08, 0x02, 0x0C, 0x01, 0x0C, 0x01, 0x0C, 0x01, 0x0C, 0x04, 0x0C, 0x01, 0x0C,
  };
  EXPECT_EQ(std::vector<std::uint8_t>(bytes_.begin() + kHeaderSize, bytes_.begin() + kHeaderSize + 28), opening);
}

TEST_F(SongAsset, EachVoiceKeepsItsRhythmBlocksAndNoteCount) {
  ASSERT_EQ(bytes_.size(), 3619u);

  struct Rule {
    int notes;           // sounding notes in the whole song
    std::size_t dense;   // may sound on every step below this...
    std::size_t stride;  // ...and from there on only at multiples of this
    unsigned blocks;     // bit b: block b allowed
  };
  // Voice 1's 136 notes fill all 136 steps it may use, so it sounds on every
  // step of the first half and on every 16th step of the second.
  const std::array<Rule, kVoices> rules{{
      {136, 128, 16, 1u << 5},
      {20, 0, 8, 1u << 1 | 1u << 2},
      {0, 0, 1, 0},
      {20, 0, 8, 1u << 0 | 1u << 1},
      {20, 0, 8, 1u << 2},
      {34, 0, 4, 1u << 4},
      {0, 0, 1, 0},
  }};

  for (std::size_t v = 0; v < kVoices; ++v) {
    SCOPED_TRACE("voice " + std::to_string(v + 1));
    int notes = 0;
    for (std::size_t s = 0; s < kSteps; ++s) {
      SCOPED_TRACE("step " + std::to_string(s));
      ASSERT_LE(note(s, v), kNoNote);
      if (note(s, v) == kNoNote) {
        const std::uint8_t o = oktav(s, v);
        EXPECT_TRUE(o == 1 || o == 2 || o == 4 || o == 5) << "rest octave byte " << int{o};
        continue;
      }
      ++notes;
      EXPECT_TRUE(s < rules[v].dense || s % rules[v].stride == 0);
      ASSERT_LT(oktav(s, v), 8);
      EXPECT_TRUE(rules[v].blocks >> oktav(s, v) & 1u) << "block " << int{oktav(s, v)};
    }
    EXPECT_EQ(notes, rules[v].notes);
  }

  // Bass, sub-bass and low chord strike as one.
  for (std::size_t s = 0; s < kSteps; ++s) {
    EXPECT_EQ(note(s, 3) != kNoNote, note(s, 1) != kNoNote) << "step " << s;
    EXPECT_EQ(note(s, 4) != kNoNote, note(s, 1) != kNoNote) << "step " << s;
  }
}

}  // namespace
