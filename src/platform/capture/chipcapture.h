// chipcapture: OPL2 register-write capture files (DRO 2.0 and VGM 1.51).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../io/atomic_file.h"

namespace plat {

// One register-write capture file being written. Times are seconds from the capture start.
class ChipCapture {
 public:
  virtual ~ChipCapture() = default;
  // One chip register write; calls come in time order (a time before the previous write counts as it).
  virtual void write(double seconds, uint8_t reg, uint8_t val) = 0;
  // Writes the file, lasting until end_seconds; false on I/O error (errno kept).
  virtual bool finish(double end_seconds) = 0;
};

// Both open PATH at once (see AtomicFile); nullptr with `error` set to one line when it cannot be
// created. finish() writes the file and completes it under PATH; on any failure it leaves none and
// returns false. Destroying an unfinished capture leaves none either, so an interrupted export
// leaves nothing under PATH.

// DRO 2.0: times rounded to whole milliseconds. Writes to addresses that do not exist on an OPL2
// (0x00, 0x05 to 0x07, the gaps in the operator and channel banks, ...) change nothing on the chip
// and are left out, which keeps the register code map within the format's 128 entries.
std::unique_ptr<ChipCapture> open_dro(const std::string& path, std::string& error);
// VGM 1.51 for a YM3812: times rounded to whole samples at 44100 Hz.
std::unique_ptr<ChipCapture> open_vgm(const std::string& path, std::string& error);

// What both formats share: the writes kept in memory with their times in the format's unit,
// never earlier than the write before, and the whole file encoded and committed at finish().
class EncodedCapture : public ChipCapture {
 public:
  struct Write {
    int64_t at;  // in the format's unit
    uint8_t reg;
    uint8_t val;
  };

  bool open(const std::string& path, std::string& error) { return file_.open(path, error); }
  void write(double seconds, uint8_t reg, uint8_t val) final;
  bool finish(double end_seconds) final;

 protected:
  explicit EncodedCapture(double units_per_second) : units_(units_per_second) {}
  // Whether the format keeps a write to `reg`; every one by default.
  virtual bool keeps(uint8_t /*reg*/) const { return true; }
  // The file's bytes: the writes, then silence up to `end` (in the format's unit).
  virtual std::vector<uint8_t> encode(const std::vector<Write>& writes, int64_t end) const = 0;

 private:
  int64_t units(double seconds) const;

  double units_;
  AtomicFile file_;
  std::vector<Write> writes_;
  int64_t at_ = 0;
};

// Opens a capture of type `Capture` (an EncodedCapture); nullptr with `error` set.
template <typename Capture>
std::unique_ptr<ChipCapture> open_encoded(const std::string& path, std::string& error) {
  auto capture = std::make_unique<Capture>();
  if (!capture->open(path, error)) return nullptr;
  return capture;
}

}  // namespace plat
