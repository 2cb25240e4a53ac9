// wav: a 16-bit PCM WAV file written as the audio is produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../io/atomic_file.h"

namespace plat {

// The file appears under PATH only when commit() completes it, with the sizes in its header filled
// in then; a pipe or device gets the audio as it comes, under a header that leaves the sizes open.
class WavWriter {
 public:
  // false with one line in `error` when the file cannot be created.
  bool open(const std::string& path, int rate, int channels, std::string& error);
  // Interleaved frames of `channels` samples; a failed write is remembered for commit().
  void append(const int16_t* frames, std::size_t count);
  // Completes the header and renames; false with errno set when anything failed.
  bool commit();
  // Closes and removes the unfinished file, if one is open.
  void discard() { file_.discard(); }

 private:
  bool write_header(uint64_t data_bytes);
  bool write_header(uint32_t riff_bytes, uint32_t data_bytes);

  // The stdio buffer outlives the file that uses it (members go in reverse order): large, so the
  // audio thread rarely waits on the disk.
  std::vector<char> buffer_;
  AtomicFile file_;
  std::vector<uint8_t> bytes_;
  int rate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
  int error_ = 0;
};

}  // namespace plat
