// vgm: capture writer for VGM 1.51 files holding one YM3812 (OPL2).
#include <algorithm>
#include <cmath>
#include <vector>

#include "../io/le_bytes.h"
#include "chipcapture.h"

namespace plat {
namespace {

constexpr double kSampleRate = 44100.0;
constexpr uint32_t kVersion = 0x151;
constexpr uint32_t kYm3812Clock = 3579545;
constexpr std::size_t kHeaderSize = 0x100;
constexpr std::size_t kEofOffset = 0x04, kVersionOffset = 0x08, kSamplesOffset = 0x18;
constexpr std::size_t kDataOffset = 0x34, kYm3812Offset = 0x50;

constexpr uint8_t kCmdYm3812 = 0x5A;
constexpr uint8_t kCmdWait = 0x61;       // 16-bit sample count follows
constexpr uint8_t kCmdWait735 = 0x62;    // one 60th of a second
constexpr uint8_t kCmdWait882 = 0x63;    // one 50th of a second
constexpr uint8_t kCmdWaitShort = 0x70;  // 0x70 + n: n + 1 samples, up to 16
constexpr uint8_t kCmdEnd = 0x66;
constexpr int64_t kMaxWait = 0xFFFF;
// Some players skip pauses shorter than this; a long wait is split so that no piece is that short.
constexpr int64_t kShortestPiece = 40;

void wait_piece(std::vector<uint8_t>& out, int64_t n) {
  if (n == 735) {
    out.push_back(kCmdWait735);
  } else if (n == 882) {
    out.push_back(kCmdWait882);
  } else if (n <= 16) {
    out.push_back(static_cast<uint8_t>(kCmdWaitShort + n - 1));
  } else {
    out.insert(out.end(), {kCmdWait, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
  }
}

void wait(std::vector<uint8_t>& out, int64_t n) {
  while (n > 0) {
    int64_t piece = std::min(n, kMaxWait);
    if (n > piece && n - piece < kShortestPiece) piece = n - kShortestPiece;
    wait_piece(out, piece);
    n -= piece;
  }
}

using Write = EncodedCapture::Write;

std::vector<uint8_t> encode_vgm(const std::vector<Write>& writes, int64_t end_sample) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  int64_t sample = 0;
  for (const Write& w : writes) {
    wait(out, w.at - sample);
    sample = w.at;
    out.insert(out.end(), {kCmdYm3812, w.reg, w.val});
  }
  wait(out, end_sample - sample);
  out.push_back(kCmdEnd);

  const uint8_t ident[] = {'V', 'g', 'm', ' '};
  std::copy(std::begin(ident), std::end(ident), out.begin());
  put32_at(out, kEofOffset, static_cast<uint32_t>(out.size() - kEofOffset));
  put32_at(out, kVersionOffset, kVersion);
  put32_at(out, kSamplesOffset, static_cast<uint32_t>(std::max(end_sample, sample)));
  put32_at(out, kDataOffset, static_cast<uint32_t>(kHeaderSize - kDataOffset));
  put32_at(out, kYm3812Offset, kYm3812Clock);
  return out;  // no GD3 tag, no loop, every other clock 0
}

class VgmCapture final : public EncodedCapture {
 public:
  VgmCapture() : EncodedCapture(kSampleRate) {}

 private:
  std::vector<uint8_t> encode(const std::vector<Write>& writes, int64_t end_sample) const override {
    return encode_vgm(writes, end_sample);
  }
};

}  // namespace

std::unique_ptr<ChipCapture> open_vgm(const std::string& path, std::string& error) {
  return open_encoded<VgmCapture>(path, error);
}

}  // namespace plat
