// Checks that the built-in song file assets/song.sng has the shape the demo's music relies on, sounds
// where its source says, and is what tools/mksong makes of that source.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

using testing_support::read_bytes;

constexpr std::size_t kVoices = 7;
constexpr std::size_t kSteps = 256;
constexpr std::size_t kHeaderSize = 5 * kVoices;
constexpr std::uint8_t kNoNote = 12;

class SongAsset : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bytes_ = read_bytes(std::string(FLAMECUBE_SOURCE_DIR) + "/assets/song.sng"); }

  static std::uint8_t oktav(std::size_t step, std::size_t voice) { return at(step, voice, 0); }
  static std::uint8_t note(std::size_t step, std::size_t voice) { return at(step, voice, 1); }
  // The pitch heard, in semitones above C-0: block b starts at C#b, and waveforms 2 and 3 sound an
  // octave above the block.
  static int sounding(std::size_t step, std::size_t voice) {
    const int wave = bytes_.at(28 + voice);
    return 12 * oktav(step, voice) + note(step, voice) + 1 + (wave >= 2 ? 12 : 0);
  }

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

namespace {

constexpr int semitone(int octave, int from_c) { return 12 * octave + from_c; }

}  // namespace

TEST_F(SongAsset, VoicesSoundInTheirCompassesWithTheTuneAndItsBellsWhereTheyBelong) {
  ASSERT_EQ(bytes_.size(), 3619u);
  struct Compass {
    std::size_t voice;  // 0-based
    int lowest, highest;
  };
  const Compass compasses[] = {
      {0, semitone(6, 1), semitone(7, 0)},  // lead: C#6 to C-7
      {1, semitone(2, 1), semitone(3, 2)},  // bass: C#2 to D-3, 69 to 147 Hz
      {3, semitone(1, 2), semitone(2, 0)},  // sub: D-1 (step 0's note, 37 Hz) to C-2
      {4, semitone(3, 1), semitone(4, 0)},  // low chord: C#3 to C-4
      {5, semitone(5, 1), semitone(6, 0)},  // mid voice: C#5 to C-6
  };
  for (const Compass& c : compasses) {
    for (std::size_t s = 0; s < kSteps; ++s) {
      if (note(s, c.voice) == kNoNote) continue;
      const int pitch = sounding(s, c.voice);
      EXPECT_TRUE(pitch >= c.lowest && pitch <= c.highest) << "voice " << c.voice + 1 << " step " << s;
    }
  }
  // The bass keeps to its lower block but for step 0 (fixed) and the closing leading note.
  int upper = 0;
  for (std::size_t s = 0; s < kSteps; ++s) upper += note(s, 1) != kNoNote && oktav(s, 1) == 2;
  EXPECT_LE(upper, 2);
  // The lead stays mostly at or below A-6.
  int lead = 0;
  int high = 0;
  for (std::size_t s = 0; s < kSteps; ++s) {
    if (note(s, 0) == kNoNote) continue;
    ++lead;
    high += sounding(s, 0) > semitone(6, 9);
  }
  EXPECT_LE(high * 8, lead) << high << " of " << lead << " lead notes above A-6";
  // In the second half voice 1 strikes voice 6's note an octave higher, as a bell.
  for (std::size_t s = 128; s < kSteps; s += 16) {
    ASSERT_NE(note(s, 5), kNoNote) << "step " << s;
    EXPECT_EQ(sounding(s, 0), sounding(s, 5) + 12) << "step " << s;
  }
  // The last chord before the loop has its C# freshly struck low, to lead into step 0's D.
  std::size_t last = kSteps - 1;
  while (note(last, 1) == kNoNote) --last;
  EXPECT_GE(last, kSteps - 16);
  EXPECT_TRUE(sounding(last, 1) % 12 == 1 || sounding(last, 4) % 12 == 1) << "step " << last;
}

namespace {

// Runs tools/mksong on `source`; its exit status, with what it wrote to stderr in `err`.
int mksong(const std::string& source, const std::string& out, std::string& err) {
  const std::string err_path = out + ".err";
  const std::string command =
      std::string("'") + FLAMECUBE_MKSONG + "' '" + source + "' '" + out + "' 2>'" + err_path + "'";
  const int status = std::system(command.c_str());
  const std::vector<std::uint8_t> text = read_bytes(err_path);
  err.assign(text.begin(), text.end());
  std::filesystem::remove(err_path);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TEST(SongSource, CompilesToTheCommittedSongAndRejectsNotesOutsideAVoicesBlocks) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "flamecube_mksong";
  std::filesystem::create_directories(dir);
  const std::string source_path = std::string(FLAMECUBE_SOURCE_DIR) + "/assets/song.txt";
  const std::string out = (dir / "song.sng").string();
  std::string err;
  ASSERT_EQ(mksong(source_path, out, err), 0) << err;
  EXPECT_EQ(read_bytes(out), read_bytes(std::string(FLAMECUBE_SOURCE_DIR) + "/assets/song.sng"));

  const std::vector<std::uint8_t> bytes = read_bytes(source_path);
  const std::string source(bytes.begin(), bytes.end());
  struct Fault {
    const char* from;
    const char* to;
    const char* says;
  };
  const Fault faults[] = {
      // A sub note below its compass, though its block 0 would hold it.
      {"016  D-6  Bb2  ...  Bb1", "016  D-6  Bb2  ...  Bb0", "voice 4: Bb0 is outside its compass D-1 to C-2"},
      // A compass reaching beyond the voice's one block.
      {"voice 1         6     5      5       4     2    5    C#6    C-7",
       "voice 1         6     5      5       4     2    5    C#6    D-7", "voice 1: D-7 is outside the voice's blocks"},
      // A bass note that its two blocks cannot play even where the compass is widened to them.
      {"voice 2         4     2      2       2     3    2    C#2    D-3",
       "voice 2         4     2      2       2     3    2    C-2    D-3", "voice 2: C-2 is outside the voice's blocks"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.to);
    const std::string bad = (dir / "bad.txt").string();
    std::ofstream(bad) << replaced(source, f.from, f.to);
    const std::string kept = (dir / "kept.sng").string();
    std::ofstream(kept) << "untouched";
    EXPECT_EQ(mksong(bad, kept, err), 1);
    EXPECT_NE(err.find(f.says), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::vector<std::uint8_t> left = read_bytes(kept);
    EXPECT_EQ(std::string(left.begin(), left.end()), "untouched");
  }
  std::filesystem::remove_all(dir);
}
