// musik2: the song format decoded into the instrument headers and the seven voice tracks.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "../musik2.h"

namespace demo {

namespace {

// Header groups by field (attack, decay, sustain, release, waveform), then the steps voice by voice.
void decode(const uint8_t* bytes) {
  int32_t cnt = 0;
  const auto next = [&]() { return bytes[cnt++]; };
  for (Vhead& h : header) h.attack = next();
  for (Vhead& h : header) h.decay = next();
  for (Vhead& h : header) h.sustain = next();
  for (Vhead& h : header) h.release = next();
  for (Vhead& h : header) h.wave1 = next();
  for (int p = 0; p < kTrackBytes; p += 2) {
    for (int i = 0; i < kVoices; ++i) {
      song[i][p] = next();
      song[i][p + 1] = next();
    }
  }
}

// The first 3619 bytes of the file into `into`; false after one line on stderr.
bool read_song_file(const char* namn, uint8_t (&into)[kSongBytes]) {
  std::FILE* fil = std::fopen(namn, "rb");
  if (fil == nullptr) {
    std::fprintf(stderr, "flamecube: cannot open song file %s: %s\n", namn, std::strerror(errno));
    return false;
  }
  const std::size_t got = std::fread(into, 1, sizeof into, fil);
  const bool failed = std::ferror(fil) != 0;
  const int err = errno;
  std::fclose(fil);
  if (failed) {
    std::fprintf(stderr, "flamecube: cannot read song file %s: %s\n", namn, std::strerror(err));
    return false;
  }
  if (got < sizeof into) {
    std::fprintf(stderr, "flamecube: song file %s holds %zu bytes; a song has %d\n", namn, got, kSongBytes);
    return false;
  }
  return true;
}

}  // namespace

void makesong() { decode(tune); }

bool loadsong(const char* namn) {
  // Read whole before anything is stored, so a bad file leaves the song that would play.
  uint8_t swp[kSongBytes];
  if (!read_song_file(namn, swp)) return false;
  decode(swp);
  return true;
}

bool loadsong(const uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < static_cast<std::size_t>(kSongBytes)) return false;
  decode(bytes);
  return true;
}

}  // namespace demo
