// chipcapture: OPL2 register-write capture files (DRO 2.0 and VGM 1.51).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// Both open PATH's temporary sibling (PATH + ".part") at once; nullptr with `error` set to one line
// when it cannot be created. finish() writes, flushes, closes and renames it to PATH; on any failure
// it removes the temporary file and returns false. Destroying an unfinished capture removes the
// temporary file, so an interrupted export leaves nothing under PATH.

// DRO 2.0: times rounded to whole milliseconds. Writes to addresses that do not exist on an OPL2
// (0x00, 0x05 to 0x07, the gaps in the operator and channel banks, ...) change nothing on the chip
// and are left out, which keeps the register code map within the format's 128 entries.
std::unique_ptr<ChipCapture> open_dro(const std::string& path, std::string& error);
// VGM 1.51 for a YM3812: times rounded to whole samples at 44100 Hz.
std::unique_ptr<ChipCapture> open_vgm(const std::string& path, std::string& error);

}  // namespace plat
