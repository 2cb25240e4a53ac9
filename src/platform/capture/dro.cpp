// dro: capture writer for DRO 2.0 raw OPL files (one OPL2, interleaved, uncompressed).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "../audio/opl2.h"
#include "../io/le_bytes.h"
#include "chipcapture.h"

namespace plat {
namespace {

constexpr int kMaxCodes = 128;           // bit 7 of a code would select a second chip
constexpr int64_t kLongDelayUnit = 256;  // long delay n: (n + 1) * 256 ms; short delay n: n + 1 ms
constexpr int64_t kLongDelayMax = 256 * kLongDelayUnit;

// Every register plus the two delay codes fits the code map.
static_assert(opl2::register_count() + 2 <= kMaxCodes);

using Write = EncodedCapture::Write;

// Turns the writes into the file's bytes: header, code map, then (code, value) pairs.
class DroEncoder {
 public:
  std::vector<uint8_t> encode(const std::vector<Write>& writes, int64_t end_ms) {
    build_codemap(writes);
    short_code_ = static_cast<uint8_t>(codemap_.size());
    long_code_ = static_cast<uint8_t>(codemap_.size() + 1);
    int64_t ms = 0;
    for (const Write& w : writes) {
      delay(w.at - ms);
      ms = w.at;
      pair(code_[w.reg], w.val);
    }
    if (end_ms > ms) delay(end_ms - ms);
    return file_bytes(std::max(end_ms, ms));
  }

 private:
  void build_codemap(const std::vector<Write>& writes) {
    code_.fill(-1);
    for (const Write& w : writes) {
      if (code_[w.reg] >= 0) continue;
      code_[w.reg] = static_cast<int16_t>(codemap_.size());
      codemap_.push_back(w.reg);
    }
  }

  void delay(int64_t ms) {
    while (ms >= kLongDelayUnit) {
      const int64_t units = std::min(ms, kLongDelayMax) / kLongDelayUnit;
      pair(long_code_, static_cast<uint8_t>(units - 1));
      ms -= units * kLongDelayUnit;
    }
    if (ms > 0) pair(short_code_, static_cast<uint8_t>(ms - 1));
  }

  void pair(int code, uint8_t val) {
    pairs_.push_back(static_cast<uint8_t>(code));
    pairs_.push_back(val);
  }

  std::vector<uint8_t> file_bytes(int64_t length_ms) const {
    std::vector<uint8_t> out{'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
    put16(out, 2);  // version 2.0
    put16(out, 0);
    put32(out, static_cast<uint32_t>(pairs_.size() / 2));
    put32(out, static_cast<uint32_t>(length_ms));
    out.push_back(0);  // hardware: OPL2
    out.push_back(0);  // format: commands and delays interleaved
    out.push_back(0);  // compression: none
    out.push_back(short_code_);
    out.push_back(long_code_);
    out.push_back(static_cast<uint8_t>(codemap_.size()));
    out.insert(out.end(), codemap_.begin(), codemap_.end());
    out.insert(out.end(), pairs_.begin(), pairs_.end());
    return out;
  }

  std::array<int16_t, 256> code_{};
  std::vector<uint8_t> codemap_;
  std::vector<uint8_t> pairs_;
  uint8_t short_code_ = 0, long_code_ = 0;
};

class DroCapture final : public EncodedCapture {
 public:
  DroCapture() : EncodedCapture(1000.0) {}

 private:
  bool keeps(uint8_t reg) const override { return opl2::register_exists(reg); }
  std::vector<uint8_t> encode(const std::vector<Write>& writes, int64_t end_ms) const override {
    return DroEncoder().encode(writes, end_ms);
  }
};

}  // namespace

std::unique_ptr<ChipCapture> open_dro(const std::string& path, std::string& error) {
  return open_encoded<DroCapture>(path, error);
}

}  // namespace plat
