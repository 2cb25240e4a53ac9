// Tests of the music: register writes of the voice operations and notes, the song, timer-driven playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demo/musik2.h"
#include "support/fake_host.h"

using namespace demo;
using testing_support::DemoTest;

namespace {

struct Write {
  uint8_t reg;
  uint8_t val;
  bool operator==(const Write&) const = default;
};

// Lets a failed comparison print register and value in hex, such as B1<-35.
std::ostream& operator<<(std::ostream& os, const Write& w) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X<-%02X", w.reg, w.val);
  return os << text;
}

using Writes = std::vector<Write>;

// The writes of voice 1, 2, 4, 5 and 6 at the song's first step (voices 3 and 7 rest).
const Writes kFirstStep = {{0xB1, 0x11}, {0xA1, 0x81}, {0xB1, 0x35}, {0xB2, 0x11}, {0xA2, 0x81},
                           {0xB2, 0x29}, {0xB4, 0x11}, {0xA4, 0x81}, {0xB4, 0x25}, {0xB5, 0x11},
                           {0xA5, 0x41}, {0xB5, 0x2A}, {0xB6, 0x11}, {0xA6, 0xCA}, {0xB6, 0x31}};

// The chip is a recorder: every register write, with the ticks since installation.
class MusicTest : public DemoTest {
 protected:
  // The listener adds to both vectors at every write, so since[i] is the tick count of writes[i].
  void SetUp() override {
    DemoTest::SetUp();
    plat::pc().machine.opl.add_listener([this](const plat::OplWrite& w) {
      writes.push_back({w.reg, w.val});
      since.push_back(w.since_install);
    });
  }
  // Hands over the record and empties it, so the next check sees just what came later. It clears
  // since as well: a test that needs the ticks must look at them before calling this.
  Writes take() {
    Writes w;
    w.swap(writes);
    since.clear();
    return w;
  }
  Writes writes;
  std::vector<uint32_t> since;
};

}  // namespace

TEST_F(MusicTest, VoiceOperationsWriteExactlyTheirRegisters) {
  struct Case {
    const char* what;
    std::function<void()> call;
    Writes want;
  };
  // setad packs attack * 16 + decay: 6 and 5 give 0x65, while 16 and 0 give 256, whose low byte is
  // 0. The second write goes three registers higher. A note first writes 0x11 to 0xB0 + voice,
  // then the low pitch byte, then 0x20 for key on plus octave * 4 plus the top pitch bits. So
  // playnote(5,1,1) ends with 0x20 + 0x14 + 1 = 0x35.
  const Case cases[] = {
      {"setad(6,5,1)", [] { setad(6, 5, 1); }, {{0x61, 0x65}, {0x64, 0x65}}},
      {"setad(15,15,2)", [] { setad(15, 15, 2); }, {{0x62, 0xFF}, {0x65, 0xFF}}},
      {"setad(16,0,2): attack bits above 3 are lost", [] { setad(16, 0, 2); }, {{0x62, 0x00}, {0x65, 0x00}}},
      {"setad(0,16,2): decay carries into attack", [] { setad(0, 16, 2); }, {{0x62, 0x10}, {0x65, 0x10}}},
      {"setad(1,2,9): voice 9 is its own offset", [] { setad(1, 2, 9); }, {{0x69, 0x12}, {0x6C, 0x12}}},
      {"setsr(2,2,3)", [] { setsr(2, 2, 3); }, {{0x88, 0x22}, {0x8B, 0x22}}},
      {"setvoice(3,3,6)",
       [] { setvoice(3, 3, 6); },
       {{0x30, 0x01},
        {0x50, 0x10},
        {0x70, 0xF0},
        {0x90, 0x77},
        {0x33, 0x01},
        {0x53, 0x00},
        {0x73, 0xF0},
        {0x93, 0x77},
        {0xF0, 0x03},
        {0xF3, 0x03},
        {0xB6, 0x11}}},
      {"setvoice(1,2,7): one waveform each",
       [] { setvoice(1, 2, 7); },
       {{0x31, 0x01},
        {0x51, 0x10},
        {0x71, 0xF0},
        {0x91, 0x77},
        {0x34, 0x01},
        {0x54, 0x00},
        {0x74, 0xF0},
        {0x94, 0x77},
        {0xF1, 0x01},
        {0xF4, 0x02},
        {0xB7, 0x11}}},
      {"endnote(7)", [] { endnote(7); }, {{0xB7, 0x11}}},
      {"playnote(5,1,1)", [] { playnote(5, 1, 1); }, {{0xB1, 0x11}, {0xA1, 0x81}, {0xB1, 0x35}}},
      {"playnote(0,11,4)", [] { playnote(0, 11, 4); }, {{0xB4, 0x11}, {0xA4, 0xAE}, {0xB4, 0x22}}},
      {"playnote(4,8,6)", [] { playnote(4, 8, 6); }, {{0xB6, 0x11}, {0xA6, 0x41}, {0xB6, 0x32}}},
      {"playnote(7,0,2)", [] { playnote(7, 0, 2); }, {{0xB2, 0x11}, {0xA2, 0x6B}, {0xB2, 0x3D}}},
      {"playnote(5,12,1): no note", [] { playnote(5, 12, 1); }, {}},
      {"playnote(2,12,7): no note", [] { playnote(2, 12, 7); }, {}},
      {"playnote(4,13,3): no pitch, no note", [] { playnote(4, 13, 3); }, {}},
  };
  for (const Case& c : cases) {
    c.call();
    // take() also empties the record, so a case is not charged with the writes of the one before.
    EXPECT_EQ(take(), c.want) << c.what;
  }
}

TEST_F(MusicTest, EveryRegisterWriteIsOneAddressSixWaitsOneDataAndThirtySixWaits) {
  std::string ports;
  // Turns port accesses into text, for example "w388=A5 " for a write and "r388 " for a read. The
  // read format has no place for the value; snprintf ignores the surplus argument.
  plat::pc().hooks.port_trace = [&ports](bool write, uint16_t port, uint8_t value) {
    char text[24];
    std::snprintf(text, sizeof text, write ? "w%X=%02X " : "r%X ", port, value);
    ports += text;
  };
  // Builds the expected trace of one register write: 44 port accesses in 226 characters, namely 8
  // for the address, 30 for six reads, 8 for the data and 180 for 36 reads. The reads of the
  // status port serve as the delay the chip needs.
  const auto pattern = [](uint8_t reg, uint8_t val) {
    std::string p;
    char text[24];
    std::snprintf(text, sizeof text, "w388=%02X ", reg);
    p += text;
    for (int i = 0; i < 6; ++i) p += "r388 ";
    std::snprintf(text, sizeof text, "w389=%02X ", val);
    p += text;
    for (int i = 0; i < 36; ++i) p += "r388 ";
    return p;
  };

  midiwrite(0xA5, 0x3C);
  EXPECT_EQ(ports, pattern(0xA5, 0x3C));

  // A whole step is nothing but such writes, back to back.
  ports.clear();
  // Drops the record of the single write above, as the trace was just cleared, so that both start
  // at the same point.
  take();
  makesong();
  playnotes();
  std::string want;
  // The 15 writes of the first step give 15 * 226 = 3390 characters. A stray port access between
  // two writes would break the match.
  for (const Write& w : take()) want += pattern(w.reg, w.val);
  EXPECT_EQ(ports, want);
  EXPECT_EQ(ports.size(), want.size());
}

TEST_F(MusicTest, MakesongDecodesTheBuiltInSong) {
  sngcnt.store(6);
  intcnt = 3;
  makesong();
  // Flattens a voice header into a vector, so that one comparison shows all five values.
  auto fields = [](const Vhead& h) { return std::vector<int>{h.sustain, h.release, h.attack, h.decay, h.wave1}; };
  EXPECT_EQ(fields(header[0]), (std::vector<int>{5, 4, 6, 5, 2}));
  EXPECT_EQ(fields(header[1]), (std::vector<int>{2, 2, 4, 2, 3}));
  EXPECT_EQ(fields(header[6]), (std::vector<int>{12, 12, 12, 5, 1}));
  EXPECT_EQ((std::vector<int>{song[0][0], song[0][1], song[0][2], song[0][3]}), (std::vector<int>{5, 1, 5, 8}));
  // The odd bytes of a track are the notes and 12 means no note, so the tracks at index 2 and 6,
  // voices 3 and 7, are silent throughout.
  for (int p = 1; p < kTrackBytes; p += 2) {
    ASSERT_EQ(song[2][p], 12) << p;
    ASSERT_EQ(song[6][p], 12) << p;
  }
  // Step by step across the voices in the file, voice by voice in the tracks.
  for (int k = 0; k < kSongSteps; ++k) {
    // The tune has 35 header bytes, five for each of seven voices, then 14 bytes a step, two for
    // each voice. Step 1 of the track at index 2 is therefore at 35 + 14 + 4 = 53 and goes to
    // song[2][2].
    for (int v = 0; v < kVoices; ++v) {
      ASSERT_EQ(song[v][2 * k], tune[35 + 14 * k + 2 * v]) << k << " " << v;
      ASSERT_EQ(song[v][2 * k + 1], tune[35 + 14 * k + 2 * v + 1]) << k << " " << v;
    }
  }
  EXPECT_EQ(sngcnt.load(), 6);  // the position and the tick count are not reset
  EXPECT_EQ(intcnt, 3);
}

TEST_F(MusicTest, StepsPlayTheSongAndAdvanceThePosition) {
  makesong();
  playnotes();
  EXPECT_EQ(take(), kFirstStep);
  // The position counts bytes of a track, two a step: octave, then note.
  EXPECT_EQ(sngcnt.load(), 2);

  // A step of seven no-notes writes nothing and still moves on.
  for (int v = 0; v < kVoices; ++v) song[v][41] = 12;
  sngcnt.store(40);
  playnotes();
  EXPECT_EQ(take(), Writes{});
  EXPECT_EQ(sngcnt.load(), 42);

  // The last step reads bytes 510 and 511 and returns to the start.
  for (int v = 0; v < kVoices; ++v) {
    // Gives each voice its own octave and note, so that swapped voices would show; the voice at
    // index 2 rests.
    song[v][510] = static_cast<uint8_t>(v);
    song[v][511] = v == 2 ? 12 : static_cast<uint8_t>(v + 3);
  }
  sngcnt.store(510);
  playnotes();
  // The last voice plays octave 6, note 9: 0x20 + 6 * 4 + 2 = 0x3A.
  const Writes want = {{0xB1, 0x11}, {0xA1, 0xB0}, {0xB1, 0x21}, {0xB2, 0x11}, {0xA2, 0xCA}, {0xB2, 0x25},
                       {0xB4, 0x11}, {0xA4, 0x02}, {0xB4, 0x2E}, {0xB5, 0x11}, {0xA5, 0x20}, {0xB5, 0x32},
                       {0xB6, 0x11}, {0xA6, 0x41}, {0xB6, 0x36}, {0xB7, 0x11}, {0xA7, 0x63}, {0xB7, 0x3A}};
  EXPECT_EQ(take(), want);
  // 510 + 2 is the length of a track, so the position returns to 0.
  EXPECT_EQ(sngcnt.load(), 0);
}

namespace {

// A temporary song file holding `bytes`.
class SongFile {
 public:
  // The size is part of the file name, so two objects alive at once need contents of different
  // length. The unnamed stream closes at the end of its statement, before a test can open the
  // file.
  explicit SongFile(const std::vector<uint8_t>& bytes) {
    path_ = (std::filesystem::path(::testing::TempDir()) / ("flamecube_song_" + std::to_string(bytes.size()))).string();
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~SongFile() { std::filesystem::remove(path_); }
  // The pointer is valid as long as the object lives; the destructor then deletes the file too.
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// The file image of the built-in song, which loadsong must decode to the same state as makesong.
std::vector<uint8_t> song_bytes() {
  return {reinterpret_cast<const uint8_t*>(tune), reinterpret_cast<const uint8_t*>(tune) + kSongBytes};
}

// Copies the raw bytes of header and song one after the other, so a change to either shows in one
// comparison.
std::vector<uint8_t> snapshot() {
  std::vector<uint8_t> s(sizeof header + sizeof song);
  std::memcpy(s.data(), header, sizeof header);
  std::memcpy(s.data() + sizeof header, song, sizeof song);
  return s;
}

}  // namespace

TEST_F(MusicTest, LoadsongReadsTheFormatAndOnlyItsFirst3619Bytes) {
  makesong();
  const std::vector<uint8_t> built_in = snapshot();

  std::vector<uint8_t> longer = song_bytes();
  longer.insert(longer.end(), 500, 0xEE);
  for (const std::vector<uint8_t>& bytes : {song_bytes(), longer}) {
    // Overwrites the decoded song, so the match below can come from this load alone and not from
    // makesong or the round before.
    std::memset(header, 0x55, sizeof header);
    std::memset(song, 0x55, sizeof song);
    const SongFile file(bytes);
    EXPECT_TRUE(loadsong(file.path()));
    EXPECT_EQ(snapshot(), built_in) << bytes.size();
  }
}

TEST_F(MusicTest, UnusableSongFilesLeaveTheSongAsItWas) {
  std::vector<uint8_t> almost = song_bytes();
  // One byte short of the 3619 that the format needs.
  almost.pop_back();
  for (uint8_t& b : almost) b = static_cast<uint8_t>(b ^ 0x5A);  // a partial read would show
  const SongFile short_file(almost);
  const SongFile empty_file({});
  struct Case {
    std::string path;
    std::string says;
  };
  const Case cases[] = {
      {short_file.path(), "holds 3618 bytes"},
      {empty_file.path(), "holds 0 bytes"},
      {::testing::TempDir() + "flamecube_no_such_song", "cannot open"},
#ifdef _WIN32
      {::testing::TempDir(), "cannot open"},  // Windows opens no folder as a file
#else
      {::testing::TempDir(), "cannot read"},  // a folder opens but cannot be read
#endif
  };
  // Gives the song a known state, which must still be there after every failed load.
  makesong();
  const std::vector<uint8_t> before = snapshot();
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(loadsong(c.path.c_str())) << c.path;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(snapshot(), before) << c.path;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find(c.path), std::string::npos) << err;
    // One newline means one line of output, which must name both the reason and the path.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

namespace {

int previous_calls = 0;
void previous_handler() { ++previous_calls; }

}  // namespace

TEST_F(MusicTest, TheTimerHandlerPlaysAStepEveryFourthTick) {
  plat::Timer& timer = plat::pc().machine.timer;
  // The counter is a global and would keep its value if the test ran again in the same process.
  previous_calls = 0;
  // Has to be installed before playsong(), so that the music handler passes its ticks on to it and
  // stopsong() puts it back.
  plat::set_timer_vector(&previous_handler);
  makesong();
  playsong();
  EXPECT_EQ(timer.vector(), &play);
  // The 15 are 11 from setvoice, two from setad and two from setsr, for seven voices.
  EXPECT_EQ(writes.size(), 105u);  // 15 writes a voice, all before the handler counts a tick
  EXPECT_EQ(std::count(since.begin(), since.end(), 0u), 105);
  EXPECT_EQ(Writes(writes.begin(), writes.begin() + 15), (Writes{{0x21, 0x01},
                                                                 {0x41, 0x10},
                                                                 {0x61, 0xF0},
                                                                 {0x81, 0x77},
                                                                 {0x24, 0x01},
                                                                 {0x44, 0x00},
                                                                 {0x64, 0xF0},
                                                                 {0x84, 0x77},
                                                                 {0xE1, 0x02},
                                                                 {0xE4, 0x02},
                                                                 {0xB1, 0x11},
                                                                 {0x61, 0x65},
                                                                 {0x64, 0x65},
                                                                 {0x81, 0x54},
                                                                 {0x84, 0x54}}));
  take();

  // Three ticks only count up; the fourth plays a step and sets intcnt back to 0.
  for (uint16_t t = 1; t <= 3; ++t) {
    timer.tick();
    EXPECT_EQ(intcnt, t);
  }
  EXPECT_EQ(take(), Writes{});
  timer.tick();  // tick 4: step 0
  // Looked at before take(), which would clear it: the whole step falls on tick 4.
  EXPECT_EQ(since, std::vector<uint32_t>(15, 4));
  EXPECT_EQ(take(), kFirstStep);
  EXPECT_EQ(sngcnt.load(), 2);
  EXPECT_EQ(intcnt, 0);

  while (timer.ticks_since_install() < 516) timer.tick();
  // 516 ticks are 129 steps of two bytes. The position already points behind step 128, the last
  // one played.
  EXPECT_EQ(sngcnt.load(), 258);  // step 128
  for (int t = 517; t < 520; ++t) {
    timer.tick();
    EXPECT_EQ(sngcnt.load(), 258) << t;
  }
  timer.tick();
  EXPECT_EQ(sngcnt.load(), 260);

  while (timer.ticks_since_install() < 1024) timer.tick();
  // 1024 ticks play 256 steps, 512 bytes, which is once through the song.
  EXPECT_EQ(sngcnt.load(), 0);  // step 255, and round to the start
  take();
  for (int t = 1025; t <= 1028; ++t) timer.tick();
  EXPECT_EQ(take(), kFirstStep);
  EXPECT_EQ(sngcnt.load(), 2);
  EXPECT_EQ(previous_calls, 1028);  // every tick reaches the previous handler

  stopsong();
  EXPECT_EQ(timer.vector(), &previous_handler);
  // One write for each voice, made by stopsong() itself without waiting for another tick.
  EXPECT_EQ(since, std::vector<uint32_t>(7, 1028));
  EXPECT_EQ(take(),
            (Writes{{0xB1, 0x11}, {0xB2, 0x11}, {0xB3, 0x11}, {0xB4, 0x11}, {0xB5, 0x11}, {0xB6, 0x11}, {0xB7, 0x11}}));
  // With the old handler back, further ticks neither write to the chip nor move the position.
  for (int t = 0; t < 8; ++t) timer.tick();
  EXPECT_EQ(take(), Writes{});
  EXPECT_EQ(sngcnt.load(), 2);
}

TEST_F(MusicTest, FinalWaitEndsAtTheSongsStartOrMiddle) {
  // The wait ends after step 0 or step 128 has played, so the position is 2 or 258 by then. From
  // 260, 127 steps add 254, and 514 wraps at 512 to 2.
  struct Case {
    uint16_t from;  // song position when the music starts
    int idles;      // ticks the wait lasts
    uint16_t ends_at;
  };
  // From 4 the next marker is step 128, the latest case: 127 steps of 4 ticks.
  const Case cases[] = {{0, 4, 2}, {4, 127 * 4, 258}, {256, 4, 258}, {260, 127 * 4, 2}};
  for (const Case& c : cases) {
    // Sets the fixture up anew for each case, paired with the TearDown at the end of the loop, so
    // the idle count and the song position do not carry over.
    SetUp();
    // With both scenes off, the idles counted are those of the final wait.
    runopts.picture = runopts.object = false;
    sngcnt.store(c.from);
    ASSERT_EQ(run_main(), 0);
    EXPECT_EQ(host.idles, c.idles) << c.from;
    EXPECT_EQ(sngcnt.load(), c.ends_at) << c.from;
    // run_main must hand the timer back to the system clock before it returns.
    EXPECT_EQ(plat::pc().machine.timer.vector(), &plat::Timer::system_clock);
    TearDown();
  }
}
