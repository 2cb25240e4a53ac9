// chip_module: the audio worklet's own small module: the chip playing the run's stamped writes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "../../platform/audio/opl2.h"
#include "../../platform/audio/scheduled_chip.h"

namespace {

struct Worklet {
  std::unique_ptr<plat::ScheduledChip> chip;
  std::vector<int16_t> pcm;   // the last block, interleaved stereo
  std::vector<float> planes;  // the same as the worklet's outputs: left, then right
  int peak = 0;               // the loudest sample so far
};

Worklet& worklet() {
  static Worklet w;
  return w;
}

uint64_t frame_of(double frame) { return frame > 0 ? static_cast<uint64_t>(frame) : 0; }

}  // namespace

extern "C" {

// A chip of the core at `core` in the list of cores, at `rate`; 0, or 1 for a core or rate that is not one.
EMSCRIPTEN_KEEPALIVE int fc_chip_open(int core, int waveforms, int rate) {
  if (core < 0 || core >= static_cast<int>(std::size(plat::kOplCores)) || rate <= 0) return 1;
  Worklet& w = worklet();
  w.chip.reset();  // Ken's core keeps its state in globals: one chip at a time
  w.chip = std::make_unique<plat::ScheduledChip>(plat::kOplCores[core].core, waveforms != 0, rate);
  return 0;
}

// A write at `frame`; every write before `known` given; the song stopped at `end`.
EMSCRIPTEN_KEEPALIVE void fc_chip_write(double frame, int reg, int val) {
  worklet().chip->write_at(frame_of(frame), static_cast<uint8_t>(reg), static_cast<uint8_t>(val));
}
EMSCRIPTEN_KEEPALIVE void fc_chip_known(double known) { worklet().chip->known_until(frame_of(known)); }
EMSCRIPTEN_KEEPALIVE void fc_chip_end(double end) { worklet().chip->end_at(frame_of(end)); }

// The next `frames` frames as float planes (left, then right), in [-1, 1).
EMSCRIPTEN_KEEPALIVE const float* fc_chip_render(int frames) {
  Worklet& w = worklet();
  const std::size_t n = frames > 0 ? static_cast<std::size_t>(frames) : 0;
  w.pcm.resize(n * plat::ScheduledChip::kChannels);
  w.planes.resize(n * plat::ScheduledChip::kChannels);
  w.chip->render(w.pcm.data(), n);
  for (const int16_t s : w.pcm) w.peak = std::max(w.peak, std::abs(int{s}));
  for (std::size_t i = 0; i < n; ++i) {
    w.planes[i] = static_cast<float>(w.pcm[2 * i]) / 32768.0f;
    w.planes[n + i] = static_cast<float>(w.pcm[2 * i + 1]) / 32768.0f;
  }
  return w.planes.data();
}
// The same block as 16-bit samples.
EMSCRIPTEN_KEEPALIVE const int16_t* fc_chip_pcm() { return worklet().pcm.data(); }

EMSCRIPTEN_KEEPALIVE int fc_chip_peak() { return worklet().peak; }
EMSCRIPTEN_KEEPALIVE int fc_chip_finished() { return worklet().chip->finished() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double fc_chip_position() { return static_cast<double>(worklet().chip->position()); }
EMSCRIPTEN_KEEPALIVE double fc_chip_captured() { return static_cast<double>(worklet().chip->captured()); }
EMSCRIPTEN_KEEPALIVE double fc_chip_underruns() { return static_cast<double>(worklet().chip->underruns()); }
EMSCRIPTEN_KEEPALIVE double fc_chip_missing() { return static_cast<double>(worklet().chip->missing()); }
EMSCRIPTEN_KEEPALIVE double fc_chip_late() { return static_cast<double>(worklet().chip->late_writes()); }

}  // extern "C"
