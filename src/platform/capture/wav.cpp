// wav: RIFF header, little-endian samples, sizes patched on completion.
#include "wav.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "../io/le_bytes.h"

namespace plat {

namespace {

constexpr std::size_t kStdioBuffer = 1 << 20;
constexpr uint64_t kHeaderBytes = 44;
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes + 8;
constexpr uint32_t kStreamSize = 0xFFFFFFFFu;  // the sizes of a stream whose end is not known

void put_tag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

bool WavWriter::open(const std::string& path, int rate, int channels, std::string& error) {
  if (!file_.open(path, error)) return false;
  buffer_.resize(kStdioBuffer);
  std::setvbuf(file_.handle(), buffer_.data(), _IOFBF, buffer_.size());
  rate_ = rate;
  channels_ = channels;
  frames_ = 0;
  error_ = 0;
  // A pipe or device cannot be rewound to fill in the sizes: its header says "to the end of the stream".
  if (!(file_.seekable() ? write_header(0) : write_header(kStreamSize, kStreamSize))) error_ = errno;
  return true;
}

bool WavWriter::write_header(uint64_t data_bytes) {
  const uint32_t data = static_cast<uint32_t>(std::min(data_bytes, kMaxDataBytes));
  return write_header(data + static_cast<uint32_t>(kHeaderBytes) - 8, data);
}

bool WavWriter::write_header(uint32_t riff, uint32_t data) {
  const uint32_t block = static_cast<uint32_t>(channels_) * 2;
  std::vector<uint8_t> h;
  put_tag(h, "RIFF");
  put32(h, riff);
  put_tag(h, "WAVE");
  put_tag(h, "fmt ");
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, static_cast<uint32_t>(channels_));
  put32(h, static_cast<uint32_t>(rate_));
  put32(h, static_cast<uint32_t>(rate_) * block);
  put16(h, block);
  put16(h, 16);
  put_tag(h, "data");
  put32(h, data);
  return file_.write(h.data(), h.size());
}

void WavWriter::append(const int16_t* frames, std::size_t count) {
  if (file_.handle() == nullptr || error_ != 0) return;
  const std::size_t samples = count * static_cast<std::size_t>(channels_);
  bytes_.resize(samples * 2);
  for (std::size_t i = 0; i < samples; ++i) {
    const auto u = static_cast<uint16_t>(frames[i]);
    bytes_[2 * i] = static_cast<uint8_t>(u);
    bytes_[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  if (!file_.write(bytes_.data(), bytes_.size())) error_ = errno;
  frames_ += count;
}

bool WavWriter::commit() {
  if (error_ == 0 && file_.seekable()) {
    const uint64_t data = frames_ * static_cast<uint64_t>(channels_) * 2;
    // Back to the end afterwards: a descriptor's next writer (the shell's) continues after the audio.
    if (fseeko(file_.handle(), static_cast<off_t>(file_.start()), SEEK_SET) != 0 || !write_header(data) ||
        std::fseek(file_.handle(), 0, SEEK_END) != 0)
      error_ = errno;
  }
  if (error_ != 0) {
    file_.discard();
    errno = error_;
    return false;
  }
  return file_.commit();
}

}  // namespace plat
