// fuzz_loadsong: song files of arbitrary bytes and length, read by loadsong and by the player's --song read.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/setup/options.h"
#include "app/setup/run_setup.h"
#include "demo/musik2.h"
#include "fuzz_support.h"

namespace {

constexpr char kTarget[] = "fuzz_loadsong";
constexpr int kHeaderBytes = 5 * demo::kVoices;

struct SongState {
  std::array<demo::Vhead, demo::kVoices> header;
  std::array<std::array<uint8_t, demo::kTrackBytes>, demo::kVoices> song;
  uint16_t intcnt;
  uint16_t sngcnt;

  bool operator==(const SongState& o) const {
    return std::memcmp(header.data(), o.header.data(), sizeof header) == 0 &&
           std::memcmp(song.data(), o.song.data(), sizeof song) == 0 && intcnt == o.intcnt && sngcnt == o.sngcnt;
  }
};

SongState current() {
  SongState s{};
  std::memcpy(s.header.data(), demo::header, sizeof demo::header);
  std::memcpy(s.song.data(), demo::song, sizeof demo::song);
  s.intcnt = demo::intcnt;
  s.sngcnt = demo::sngcnt.load();
  return s;
}

// A recognisable state that no decoded song is likely to match by chance.
FUZZ_UNTRACED void scribble(const uint8_t* data, std::size_t size) {
  const uint8_t salt = size > 0 ? data[size / 2] : 0;
  auto* h = reinterpret_cast<uint8_t*>(demo::header);
  for (std::size_t i = 0; i < sizeof demo::header; ++i) h[i] = static_cast<uint8_t>(0xA5 ^ salt ^ (i * 7));
  auto* t = &demo::song[0][0];
  for (std::size_t i = 0; i < sizeof demo::song; ++i) t[i] = static_cast<uint8_t>(0x5A ^ salt ^ (i * 13));
  demo::intcnt = static_cast<uint16_t>(0x1234 + salt);
  demo::sngcnt.store(static_cast<uint16_t>(0x4321 - salt));
}

// The song format decoded independently of the player: five header groups of seven, then the
// steps, fourteen bytes each, voice by voice.
FUZZ_UNTRACED SongState decoded(const uint8_t* bytes, const SongState& before) {
  SongState s = before;
  for (int i = 0; i < demo::kVoices; ++i) {
    s.header[i].attack = bytes[i];
    s.header[i].decay = bytes[demo::kVoices + i];
    s.header[i].sustain = bytes[2 * demo::kVoices + i];
    s.header[i].release = bytes[3 * demo::kVoices + i];
    s.header[i].wave1 = bytes[4 * demo::kVoices + i];
  }
  for (std::size_t k = 0; k < demo::kSongSteps; ++k) {
    for (std::size_t i = 0; i < demo::kVoices; ++i) {
      const std::size_t at = kHeaderBytes + std::size_t{2} * demo::kVoices * k + 2 * i;
      s.song[i][2 * k] = bytes[at];
      s.song[i][2 * k + 1] = bytes[at + 1];
    }
  }
  return s;
}

// One read of the file, checked against the format: a short file is refused and changes nothing,
// a long one gives exactly its first 3619 bytes.
template <typename Read>
void check_read(const char* how, const uint8_t* data, std::size_t size, Read read) {
  scribble(data, size);
  const SongState before = current();
  const bool ok = read();
  const SongState after = current();
  const std::string tag = std::string(how) + " of " + std::to_string(size) + " bytes: ";
  if (size < static_cast<std::size_t>(demo::kSongBytes)) {
    fuzzing::check(!ok, kTarget, tag + "a short file was accepted");
    fuzzing::check(after == before, kTarget, tag + "a short file changed the song");
  } else {
    fuzzing::check(ok, kTarget, tag + "a whole file was refused");
    fuzzing::check(after == decoded(data, before), kTarget, tag + "the song is not the file's first 3619 bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static fuzzing::InputFile file;
  file.write(data, size);
  check_read("loadsong", data, size, [] { return demo::loadsong(file.name()); });

  // The player's --song: the name goes through the command line to the one read made before a
  // run, and the run's song is made from the bytes it read.
  app::Options options;
  const char* argv[] = {"flamecube", "--song", file.name()};
  const std::string error = app::parse_options(3, argv, options);
  fuzzing::check(error.empty() && options.song == file.name(), kTarget, "--song did not take the file: " + error);
  check_read("--song", data, size, [&options] {
    std::vector<uint8_t> bytes;
    return app::read_song(options, bytes) == 0 && demo::loadsong(bytes.data(), bytes.size());
  });
  return 0;
}
