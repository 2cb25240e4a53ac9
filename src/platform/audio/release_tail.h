// release_tail: how the music's last notes die away once the song has stopped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The release tail of a stream of 16-bit stereo frames: it lasts until the sound has stayed below
// kQuietLevel for kQuietMilliseconds, kTailSeconds at most, a tail that reaches its cap faded out
// over its last kTailFadeMilliseconds. Frames go through keep() from the tail's first one on.
class ReleaseTail {
 public:
  static constexpr int kChannels = 2;
  static constexpr int kTailSeconds = 8;            // the longest release tail
  static constexpr int kQuietLevel = 32;            // -60 dBFS: a sample this small is inaudible
  static constexpr int kQuietMilliseconds = 50;     // this long below -60 dBFS ends the tail
  static constexpr int kTailFadeMilliseconds = 50;  // a tail that reaches its cap fades out over this

  explicit ReleaseTail(int rate);

  // How many of these frames still belong to the tail (the rest come after its end); fades the
  // end of a tail that runs into its cap, in place.
  std::size_t keep(int16_t* frames, std::size_t count);
  bool finished() const { return finished_; }

 private:
  uint64_t longest_;
  uint64_t fade_;
  uint64_t quiet_;
  uint64_t frames_ = 0;
  uint64_t quiet_frames_ = 0;
  bool finished_ = false;
};

}  // namespace plat
