// dro: capture writer for DRO 2.0 raw OPL files (one OPL2, interleaved, uncompressed).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "../io/atomic_file.h"
#include "chipcapture.h"

namespace plat {
namespace {

constexpr int kMaxCodes = 128;           // bit 7 of a code would select a second chip
constexpr int64_t kLongDelayUnit = 256;  // long delay n: (n + 1) * 256 ms; short delay n: n + 1 ms
constexpr int64_t kLongDelayMax = 256 * kLongDelayUnit;

// Whether an address names a register of the OPL2 chip.
constexpr bool opl2_register_exists(int reg) {
  switch (reg & 0xE0) {
    case 0x20:
    case 0x40:
    case 0x60:
    case 0x80:
    case 0xE0: {
      const int op = reg & 0x1F;  // operators 0-5, 8-13, 16-21
      return op <= 0x15 && (op & 7) < 6;
    }
    case 0xA0:  // frequency and key-on banks of channels 0-8, and the rhythm register
      return reg == 0xBD || (reg & 0x0F) <= 8;
    case 0xC0:  // feedback and connection of channels 0-8
      return reg <= 0xC8;
    default:
      return reg == 0x01 || reg == 0x02 || reg == 0x03 || reg == 0x04 || reg == 0x08;
  }
}

constexpr int opl2_register_count() {
  int n = 0;
  for (int reg = 0; reg < 256; ++reg) n += opl2_register_exists(reg) ? 1 : 0;
  return n;
}

// Every register plus the two delay codes fits the code map.
static_assert(opl2_register_count() + 2 <= kMaxCodes);

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

struct Write {
  int64_t ms;
  uint8_t reg, val;
};

// Turns the writes into the file's bytes: header, code map, then (code, value) pairs.
class DroEncoder {
 public:
  std::vector<uint8_t> encode(const std::vector<Write>& writes, int64_t end_ms) {
    build_codemap(writes);
    short_code_ = static_cast<uint8_t>(codemap_.size());
    long_code_ = static_cast<uint8_t>(codemap_.size() + 1);
    int64_t ms = 0;
    for (const Write& w : writes) {
      delay(w.ms - ms);
      ms = w.ms;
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

class DroCapture final : public ChipCapture {
 public:
  bool open(const std::string& path, std::string& error) { return file_.open(path, error); }

  void write(double seconds, uint8_t reg, uint8_t val) override {
    if (!opl2_register_exists(reg)) return;
    ms_ = std::max<int64_t>(ms_, std::llround(seconds * 1000.0));
    writes_.push_back({ms_, reg, val});
  }

  bool finish(double end_seconds) override {
    const std::vector<uint8_t> bytes = DroEncoder().encode(writes_, std::llround(end_seconds * 1000.0));
    if (!file_.write(bytes.data(), bytes.size())) {
      file_.discard();
      return false;
    }
    return file_.commit();
  }

 private:
  AtomicFile file_;
  std::vector<Write> writes_;
  int64_t ms_ = 0;
};

}  // namespace

std::unique_ptr<ChipCapture> open_dro(const std::string& path, std::string& error) {
  auto capture = std::make_unique<DroCapture>();
  if (!capture->open(path, error)) return nullptr;
  return capture;
}

}  // namespace plat
