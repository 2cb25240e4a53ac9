// test_chipcapture: DRO and VGM capture files, played back through AdPlug's own players.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/capture/chipcapture.h"
#include "platform/io/atomic_file.h"
#include "support/adplug_playback.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

using testing_support::play_capture;
using testing_support::Playback;
using testing_support::read_bytes;

namespace fs = std::filesystem;

// One step of the PC timer at its slowest setting, a 1193182 Hz clock divided by 65536, or about
// 54.9 ms. Neither a millisecond nor a 44100 Hz sample divides it evenly, so tick times exercise
// the rounding in both formats.
constexpr double kTickSeconds = 65536.0 / 1193182.0;
constexpr double kMs = 0.001;
constexpr double kSample = 1.0 / 44100.0;

double tick(int k) { return k * kTickSeconds; }

// Time is in seconds from the start of the capture. Register and value are ints for easy
// arithmetic, but capture() narrows both to uint8_t, so they must stay within 0 to 255.
struct RegWrite {
  double t;
  int reg, val;
};

// Chip set-up and instruments at time 0, then a song-like stream on the timer tick timeline
// over about a minute, with a silent stretch long enough for each format's long waits.
std::vector<RegWrite> synthetic_stream() {
  std::vector<RegWrite> s{{0.0, 0x01, 0x20}};
  // First operator offset of each of the seven voices used here; the second operator sits three
  // addresses higher. For voice 2 and base 0x40 the loop writes registers 0x42 and 0x45.
  const int ops[7] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10};
  for (int v = 0; v < 7; ++v) {
    for (int base : {0x20, 0x40, 0x60, 0x80, 0xE0}) {
      s.push_back({0.0, base + ops[v], (base + v) & 0xFF});
      s.push_back({0.0, base + ops[v] + 3, (base ^ v) & 0xFF});
    }
  }
  // The fixed seed and the raw generator output, with no library distribution on top, give the
  // same stream on every run.
  std::mt19937 rng(20240611);
  // Starting at tick 4 leaves a gap after the set-up writes at time 0. Steps are 1 to 7 ticks, so
  // several writes share a tick and the delays between groups vary.
  for (int k = 4; k < 1090; k += 1 + static_cast<int>(rng() % 7)) {
    // The writes on either side are at least 40 ticks apart, about 96,900 samples. That exceeds
    // the 65535 one VGM wait can hold, and it needs long delay codes in DRO.
    if (k > 400 && k < 440) continue;  // about 2.2 s without writes
    const int voice = static_cast<int>(rng() % 7);
    s.push_back({tick(k), 0xA0 + voice, static_cast<int>(rng() & 0xFF)});
    s.push_back({tick(k), 0xB0 + voice, static_cast<int>(rng() & 0x3F)});
    if (rng() % 3 == 0) s.push_back({tick(k), 0x43 + ops[voice], static_cast<int>(rng() & 0x3F)});
  }
  return s;
}

// About 60.4 s. The last write comes at tick 1089 or earlier, so at least 11 ticks of silence
// follow it, and a writer that dropped the closing delay would fail the end-time check.
constexpr double kStreamEnd = 1100 * kTickSeconds;

// Reads four bytes, lowest first, without a bounds check, so callers assert the file size
// beforehand. The top byte is cast before its shift because a value of 0x80 or more would not fit
// in a signed int.
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

using Opener = std::unique_ptr<plat::ChipCapture> (*)(const std::string&, std::string&);

// What the parameterised tests need to know about one capture format. The opener returns null on
// failure and puts its message in the second argument; player_type is the exact text AdPlug must
// report for the loaded file.
struct Format {
  const char* name;
  Opener open;
  const char* extension;
  double tolerance;  // one unit of the format's time base
  const char* player_type;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it,
// failures would show the raw bytes of the struct.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

const Format kDro{"dro", plat::open_dro, ".dro", kMs, "DOSBox Raw OPL v2.0"};
const Format kVgm{"vgm", plat::open_vgm, ".vgm", kSample, "Video Game Music 1.51 (OPL2)"};

// Gives each test a fresh directory and removes it with its contents afterwards. Tests can
// therefore count directory entries to prove that no temporary file was left behind.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "chipcapture.XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir_ is taken from the buffer only after the
    // call has succeeded.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the stream into DIR/NAME with the format's writer and finishes it at `end`.
  fs::path capture(const Format& f, const std::string& name, const std::vector<RegWrite>& writes, double end) {
    fs::path path = dir_ / (name + f.extension);
    std::string error;
    auto cap = f.open(path.string(), error);
    // An ASSERT macro returns without a value and cannot be used in a function that returns a
    // path, hence the EXPECT followed by an explicit early return.
    EXPECT_NE(cap, nullptr) << error;
    if (!cap) return path;
    for (const RegWrite& w : writes) cap->write(w.t, static_cast<uint8_t>(w.reg), static_cast<uint8_t>(w.val));
    EXPECT_TRUE(cap->finish(end)) << std::strerror(errno);
    return path;
  }

  fs::path dir_;
};

class CapturePlayback : public TempDir, public ::testing::WithParamInterface<Format> {};

// The full round trip: write the stream, let AdPlug play the file, and compare each write in
// order. Times are compared from the start of the song, so rounding each delay on its own would
// add up over hundreds of writes and break the one-unit tolerance.
TEST_P(CapturePlayback, AdPlugReplaysTheSameWritesAtTheirTimes) {
  const Format& f = GetParam();
  const std::vector<RegWrite> stream = synthetic_stream();
  ASSERT_GT(stream.size(), 300u);
  const Playback p = play_capture(capture(f, "song", stream, kStreamEnd).string());

  ASSERT_TRUE(p.loaded);
  EXPECT_EQ(p.type, f.player_type);
  // Must be fatal, since the loop indexes both lists with the same counter.
  ASSERT_EQ(p.writes.size(), stream.size());
  for (std::size_t i = 0; i < stream.size(); ++i) {
    SCOPED_TRACE("write " + std::to_string(i));
    EXPECT_EQ(p.writes[i].reg, stream[i].reg);
    EXPECT_EQ(p.writes[i].val, stream[i].val);
    EXPECT_EQ(p.writes[i].chip, 0);
    EXPECT_NEAR(p.writes[i].t, stream[i].t, f.tolerance);
  }
  EXPECT_NEAR(p.end, kStreamEnd, f.tolerance);
}

TEST_P(CapturePlayback, DestroyedBeforeFinishLeavesNothing) {
  const Format& f = GetParam();
  const fs::path path = dir_ / (std::string("cut") + f.extension);
  std::string error;
  {
    auto cap = f.open(path.string(), error);
    ASSERT_NE(cap, nullptr) << error;
    cap->write(0.0, 0x01, 0x20);
    // One entry in the directory while the final name does not exist: the capture grows under
    // another name until finish() succeeds.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // the temporary file
    EXPECT_FALSE(fs::exists(path));
  }
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_P(CapturePlayback, OpenInMissingFolderFailsWithOneLine) {
  const Format& f = GetParam();
  const std::string path = (dir_ / "missing" / (std::string("x") + f.extension)).string();
  std::string error;
  EXPECT_EQ(f.open(path, error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
  // The message must name the path and the system's reason and still fit on a single line.
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST_P(CapturePlayback, FailedRenameReportsErrnoAndRemovesTemporary) {
  const Format& f = GetParam();
  const fs::path path = dir_ / (std::string("taken") + f.extension);
  std::string error;
  auto cap = f.open(path.string(), error);
  ASSERT_NE(cap, nullptr) << error;
  cap->write(0.0, 0x01, 0x20);
  // A directory with something in it cannot be replaced by renaming a regular file over it, so
  // finish() has to fail even when the tests run with full privileges.
  fs::create_directories(path / "inside");  // the name is taken while the capture runs
  // Cleared so that a nonzero value afterwards can only have been set during finish().
  errno = 0;
  EXPECT_FALSE(cap->finish(1.0));
  EXPECT_NE(errno, 0);
  EXPECT_EQ(testing_support::folder_names(dir_.string()), std::vector<std::string>{path.filename().string()});
  EXPECT_TRUE(fs::exists(path / "inside"));
}

INSTANTIATE_TEST_SUITE_P(Formats, CapturePlayback, ::testing::Values(kDro, kVgm),
                         [](const auto& info) { return std::string(info.param.name); });

// --- DRO layout ---

using DroFile = TempDir;

TEST_F(DroFile, HeaderAndCodeMap) {
  const std::vector<RegWrite> stream = synthetic_stream();
  const std::vector<uint8_t> b = read_bytes(capture(kDro, "song", stream, kStreamEnd));
  ASSERT_GT(b.size(), 26u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(le32(b, 8), 2u);  // version 2.0 as two 16-bit words
  EXPECT_EQ(le32(b, 16), static_cast<uint32_t>(std::llround(kStreamEnd * 1000)));
  EXPECT_EQ(b[20], 0);  // OPL2
  EXPECT_EQ(b[21], 0);  // interleaved
  EXPECT_EQ(b[22], 0);  // uncompressed

  // Expected code map: each register once, in the order the stream first uses it. A register's
  // index in this list is the code that stands for it in the data.
  std::vector<uint8_t> first_use;
  for (const RegWrite& w : stream)
    if (std::find(first_use.begin(), first_use.end(), w.reg) == first_use.end())
      first_use.push_back(static_cast<uint8_t>(w.reg));
  const std::size_t n = b[25];
  ASSERT_EQ(n, first_use.size());
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 26, b.begin() + 26 + n), first_use);
  EXPECT_EQ(b[23], n);      // short delay code
  EXPECT_EQ(b[24], n + 1);  // long delay code
  // The field at offset 12 counts two-byte pairs, not bytes. Doubled, it must cover everything
  // after the 26-byte header and the n map bytes.
  EXPECT_EQ(le32(b, 12) * 2, b.size() - 26 - n);
}

// One write at 0 and one after `ms`, ending there: the pairs between them, with the code map
// holding the one register (code 0), so the short delay is code 1 and the long delay code 2.
TEST_F(DroFile, DelaysSplitIntoLongAndShortCodes) {
  struct Case {
    int ms;
    std::vector<uint8_t> delay_pairs;
  };
  // Both operands are stored minus one. The short code covers 1 to 256 ms and the long code 1 to
  // 256 blocks of 256 ms, with a full block going to the long code. For 70000 ms: 65536 gives {2,
  // 255}, the next 17 blocks (4352 ms) give {2, 16}, and the remaining 112 ms give {1, 111}.
  const Case cases[] = {
      {0, {}},
      {1, {1, 0}},
      {255, {1, 254}},
      {256, {2, 0}},
      {300, {2, 0, 1, 43}},
      {65536, {2, 255}},
      {70000, {2, 255, 2, 16, 1, 111}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    const double t = c.ms / 1000.0;
    const std::vector<uint8_t> b =
        read_bytes(capture(kDro, std::to_string(c.ms) + "d", {{0.0, 0x20, 7}, {t, 0x20, 9}}, t));
    std::vector<uint8_t> expect{0, 7};
    for (uint8_t byte : c.delay_pairs) expect.push_back(byte);
    for (uint8_t byte : {0, 9}) expect.push_back(byte);
    // The 26-byte header plus a single map byte puts the data at offset 27. The capture ends at
    // the second write, so no closing delay follows it.
    ASSERT_EQ(b.size(), 27u + expect.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 27, b.end()), expect);
  }
}

// A player may clear the chip by writing to all 256 addresses. The map size and the delay codes
// after it are single bytes, so a map of all of them would not fit; addresses with no register
// behind them must be dropped.
TEST_F(DroFile, WritesToEveryAddressKeepOnlyRealRegisters) {
  std::vector<RegWrite> reset;
  reset.reserve(257);
  for (int reg = 0; reg < 256; ++reg) reset.push_back({0.0, reg, 0});
  reset.push_back({0.5, 0xBD, 0xC0});
  const Playback p = play_capture(capture(kDro, "reset", reset, 1.0).string());
  ASSERT_TRUE(p.loaded);

  std::vector<int> regs;
  for (const auto& e : p.writes) regs.push_back(e.reg);
  // The 123 are 5 low registers, 18 operators in each of 5 groups (90), 9 each at 0xA0, 0xB0 and
  // 0xC0 (27), and 0xBD.
  ASSERT_EQ(regs.size(), 124u);  // the 123 registers of an OPL2, then 0xBD again
  for (int gone : {0x00, 0x05, 0x06, 0x07, 0x09, 0x1F, 0x26, 0x27, 0x36, 0x9F, 0xA9, 0xB9, 0xBC, 0xBE, 0xC9, 0xD0, 0xD8,
                   0xF6, 0xFF})
    EXPECT_EQ(std::count(regs.begin(), regs.end(), gone), 0) << gone;
  for (int kept : {0x01, 0x02, 0x03, 0x04, 0x08, 0x20, 0x35, 0x55, 0x95, 0xA8, 0xB8, 0xBD, 0xC8, 0xE0, 0xF5})
    EXPECT_GE(std::count(regs.begin(), regs.end(), kept), 1) << kept;
  EXPECT_EQ(p.writes.back().reg, 0xBD);
  // Dropped writes must not shift the timing of those that remain.
  EXPECT_NEAR(p.writes.back().t, 0.5, kMs);
}

// --- VGM layout ---

using VgmFile = TempDir;

TEST_F(VgmFile, Header) {
  const std::vector<uint8_t> b = read_bytes(capture(kVgm, "song", synthetic_stream(), kStreamEnd));
  ASSERT_GT(b.size(), 0x100u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "Vgm ");
  // Offsets in this header count from the field that holds them. The one at 0x04 is therefore the
  // file size minus 4, and the one at 0x34 holds 0xCC to point at the data at 0x100.
  EXPECT_EQ(le32(b, 0x04), b.size() - 4);
  EXPECT_EQ(le32(b, 0x08), 0x151u);
  EXPECT_EQ(le32(b, 0x14), 0u);  // no GD3 tag
  EXPECT_EQ(le32(b, 0x18), static_cast<uint32_t>(std::llround(kStreamEnd * 44100)));
  EXPECT_EQ(le32(b, 0x1C), 0u);  // no loop
  EXPECT_EQ(le32(b, 0x20), 0u);
  EXPECT_EQ(le32(b, 0x34), 0x100u - 0x34);
  EXPECT_EQ(le32(b, 0x50), 3579545u);
  EXPECT_EQ(le32(b, 0x5C), 0u);
  EXPECT_EQ(b.back(), 0x66);
}

// One write at 0 and one after `n` samples, ending there: the wait commands between them.
TEST_F(VgmFile, WaitCommands) {
  struct Case {
    int n;
    std::vector<uint8_t> wait;
  };
  // Waits of 1 to 16 samples take one byte, 0x70 plus n - 1; 735 and 882 have one-byte commands of
  // their own; the rest use 0x61 with a low-byte-first 16-bit count, so 2422 (0x0976) is 0x61 0x76
  // 0x09. For 65546, a full 65535 would leave only 11, so the first piece shrinks to 65506 and the
  // second becomes 40.
  const Case cases[] = {
      {0, {}},
      {1, {0x70}},
      {16, {0x7F}},
      {17, {0x61, 0x11, 0x00}},
      {735, {0x62}},
      {882, {0x63}},
      {2422, {0x61, 0x76, 0x09}},
      {65535, {0x61, 0xFF, 0xFF}},
      {65546, {0x61, 0xE2, 0xFF, 0x61, 0x28, 0x00}},  // no piece shorter than 40 samples
      {70000, {0x61, 0xFF, 0xFF, 0x61, 0x71, 0x11}},
      {131070, {0x61, 0xFF, 0xFF, 0x61, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const double t = c.n / 44100.0;
    const std::vector<uint8_t> b =
        read_bytes(capture(kVgm, std::to_string(c.n) + "w", {{0.0, 0x20, 7}, {t, 0xB0, 9}}, t));
    // A register write is 0x5A, register, value, and 0x66 closes the data.
    std::vector<uint8_t> expect{0x5A, 0x20, 7};
    for (uint8_t byte : c.wait) expect.push_back(byte);
    for (uint8_t byte : {0x5A, 0xB0, 9, 0x66}) expect.push_back(byte);
    ASSERT_EQ(b.size(), 0x100u + expect.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x100, b.end()), expect);
    EXPECT_EQ(le32(b, 0x18), static_cast<uint32_t>(c.n));
  }
}

// --- the temporary-name file on its own ---

using AtomicFileTest = TempDir;

// Three rounds on one path: commit, destroy without commit, commit again. The inner scopes matter
// because the destructor is what drops the uncommitted data, and each file must be gone before the
// path is read back.
TEST_F(AtomicFileTest, CommitReplacesAndAbandonLeavesTheOldFile) {
  const fs::path path = dir_ / "out.bin";
  std::string error;
  {
    plat::AtomicFile f;
    ASSERT_TRUE(f.open(path.string(), error)) << error;
    ASSERT_TRUE(f.write("old", 3));
    ASSERT_TRUE(f.commit());
  }
  {
    plat::AtomicFile f;
    ASSERT_TRUE(f.open(path.string(), error)) << error;
    ASSERT_TRUE(f.write("abandoned", 9));
  }
  EXPECT_EQ(read_bytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
  {
    plat::AtomicFile f;
    ASSERT_TRUE(f.open(path.string(), error)) << error;
    ASSERT_TRUE(f.write("new!", 4));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(f.handle(), nullptr);
    EXPECT_FALSE(f.commit());  // nothing left to commit
    EXPECT_EQ(errno, EBADF);
  }
  EXPECT_EQ(read_bytes(path), (std::vector<uint8_t>{'n', 'e', 'w', '!'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The tests compare this result directly with lists written in alphabetical order.
std::vector<std::string> names_in(const fs::path& dir) { return testing_support::folder_names(dir.string()); }

TEST_F(AtomicFileTest, TemporaryNamesAreFreshHiddenAndTheUsersOwnPartFileIsLeftAlone) {
  const fs::path path = dir_ / "out.bin";
  std::ofstream(dir_ / "out.bin.part") << "mine";  // a file of the user's that looks like a temporary one
  // With this mask an ordinary new file gets mode 0640, which the last check expects, so a
  // temporary file's private mode must not survive the commit. The mask applies to the whole
  // process and stays in place across both open and commit.
  const mode_t old_mask = ::umask(027);
  std::string error;
  plat::AtomicFile a;
  plat::AtomicFile b;
  ASSERT_TRUE(a.open(path.string(), error)) << error;
  ASSERT_TRUE(b.open(path.string(), error)) << error;
  std::vector<std::string> names = names_in(dir_);
  // The user's file plus one temporary for each of the two writers open on the same target. Once
  // the user's file is erased from the list, names[0] and names[1] are those two temporaries.
  ASSERT_EQ(names.size(), 3u);
  names.erase(std::find(names.begin(), names.end(), "out.bin.part"));
  for (const std::string& n : names) {
    EXPECT_EQ(n.rfind(".out.bin.", 0), 0u) << n;
    EXPECT_GT(n.size(), std::string(".out.bin..part").size() + 8) << n;  // a random part
  }
  EXPECT_NE(names[0], names[1]);
  ASSERT_TRUE(a.write("a", 1));
  ASSERT_TRUE(a.commit());
  b.discard();
  ::umask(old_mask);
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"out.bin", "out.bin.part"}));
  EXPECT_EQ(read_bytes(dir_ / "out.bin.part"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(AtomicFileTest, ALinkStaysALinkAndTheFileItNamesKeepsItsPermissions) {
  fs::create_directory(dir_ / "real");
  std::ofstream(dir_ / "real" / "t.txt") << "old";
  fs::permissions(dir_ / "real" / "t.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A relative target is resolved from the link's own directory, not from the working directory of
  // the test.
  fs::create_symlink("real/t.txt", dir_ / "near");
  fs::create_symlink(dir_ / "near", dir_ / "far");  // a link to the link
  fs::create_symlink("real/new.txt", dir_ / "dangling");
  for (const char* name : {"near", "far", "dangling"}) {
    SCOPED_TRACE(name);
    plat::AtomicFile f;
    std::string error;
    ASSERT_TRUE(f.open((dir_ / name).string(), error)) << error;
    // Each pass writes the link's own name, so the final content shows which link wrote last:
    // "near" and then "far" both land in t.txt, while "dangling" creates new.txt.
    ASSERT_TRUE(f.write(name, std::strlen(name)));
    ASSERT_TRUE(f.commit());
    EXPECT_TRUE(fs::is_symlink(dir_ / name));
  }
  EXPECT_EQ(fs::read_symlink(dir_ / "near"), "real/t.txt");
  EXPECT_EQ(read_bytes(dir_ / "real" / "t.txt"), (std::vector<uint8_t>{'f', 'a', 'r'}));
  EXPECT_EQ(read_bytes(dir_ / "real" / "new.txt"), (std::vector<uint8_t>{'d', 'a', 'n', 'g', 'l', 'i', 'n', 'g'}));
  EXPECT_EQ(fs::status(dir_ / "real" / "t.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Also proves that no temporary file stays behind beside the real target.
  EXPECT_EQ(names_in(dir_ / "real"), (std::vector<std::string>{"new.txt", "t.txt"}));
}

// Unlike a file that was already there at open, which commit replaces, one that appears between
// open and commit must survive. Commit fails with EEXIST and removes its own temporary file.
TEST_F(AtomicFileTest, ANameTakenWhileTheFileWasWrittenIsNotReplaced) {
  const fs::path path = dir_ / "late.bin";
  plat::AtomicFile f;
  std::string error;
  ASSERT_TRUE(f.open(path.string(), error)) << error;
  ASSERT_TRUE(f.write("mine", 4));
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before commit
  // runs.
  std::ofstream(path) << "theirs";  // made meanwhile by someone else
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_bytes(path), (std::vector<uint8_t>{'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"late.bin"});
}

// With Naming::made_up, links are refused rather than followed as in the link test above, and
// whatever is not a regular file is refused at open, before any data is written.
TEST_F(AtomicFileTest, AMadeUpNameIsNeverWrittenThroughALinkNorOpenedWhenItIsAFifo) {
  std::ofstream(dir_ / "victim") << "keep";
  std::ofstream(dir_ / "old.png") << "an earlier run's";
  fs::create_symlink("victim", dir_ / "link.png");
  fs::create_symlink("gone", dir_ / "dangling.png");
  // Opening a FIFO for writing normally blocks until a reader appears, so an implementation that
  // simply opened the name would hang here.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder.png");
  struct Case {
    const char* name;
    const char* error;  // "" when it is written
  };
  const Case cases[] = {
      {"new.png", ""},
      {"old.png", ""},  // a regular file under the name is replaced
      {"link.png", "refusing to write {} through a link"},
      {"dangling.png", "refusing to write {} through a link"},
      {"fifo.png", "refusing to write {}: not a regular file"},
      {"folder.png", "cannot write {}: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    plat::AtomicFile f;
    std::string error;
    const bool opened = f.open(path, error, plat::Naming::made_up);
    std::string expected = c.error;
    // The temporary directory's name differs on every run, so the expected message carries a
    // placeholder that is filled with the real path.
    if (const auto at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, path);
    ASSERT_EQ(opened, expected.empty()) << error;
    if (!opened) {
      EXPECT_EQ(error, expected);
      continue;
    }
    ASSERT_TRUE(f.write("png", 3));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(read_bytes(dir_ / c.name), (std::vector<uint8_t>{'p', 'n', 'g'}));
  }
  EXPECT_EQ(read_bytes(dir_ / "victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  // The full listing also shows that "gone" was not created through the dangling link and that
  // neither the refused nor the written cases left a temporary file.
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"dangling.png", "fifo.png", "folder.png", "link.png", "new.png",
                                                      "old.png", "victim"}));
}

}  // namespace
