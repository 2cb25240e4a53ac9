// scheduled_chip: the chip's audio from register writes stamped with the sample frame they fall on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "oplchip.h"
#include "outputstage.h"
#include "release_tail.h"

namespace plat {

// Renders 16-bit stereo PCM at `rate` from writes that arrive ahead of the audio, each with its
// frame (the page's audio worklet runs one; the run itself goes on elsewhere, ahead of it). A write
// at frame f takes effect before frame f is generated, so a run's writes at tick_position(tick)
// give exactly the audio the engine pushes for that run, release tail included.
//
// The sender says how far its writes are complete (known_until). Rendering past that point does
// not wait: the chip plays on as it stands, each such render counts as an underrun, and writes
// that arrive for frames already played take effect at once (late).
class ScheduledChip {
 public:
  static constexpr int kChannels = OplChip::kChannels;

  // A reset chip with the platform's set-up write (opl2::setup_write), as the audio engine's.
  ScheduledChip(OplCore core, bool waveforms, int rate);

  // Writes in the order of their frames.
  void write_at(uint64_t frame, uint8_t reg, uint8_t val);
  // Every write before `frame` has been given.
  void known_until(uint64_t frame);
  // The song stopped at `frame`: the release tail begins there. The writes are complete.
  void end_at(uint64_t frame);

  // The next `frames` frames; silence once the tail is over.
  void render(int16_t* out, std::size_t frames);
  bool finished() const { return tail_.finished(); }

  uint64_t position() const { return position_; }
  // Frames of the music so far: all of them up to the tail's end, none after it.
  uint64_t captured() const { return captured_; }
  // Renders that went past the writes given, and the frames they played so.
  uint64_t underruns() const { return underruns_; }
  uint64_t missing() const { return missing_; }
  // Writes that came after their frame had been played.
  uint64_t late_writes() const { return late_; }

 private:
  struct Write {
    uint64_t frame;
    uint8_t reg;
    uint8_t val;
  };
  void apply_due();
  void produce(int16_t* out, std::size_t frames);

  OplChip chip_;
  OutputStage stage_;
  ReleaseTail tail_;
  std::deque<Write> writes_;
  uint64_t position_ = 0;
  uint64_t known_ = 0;
  uint64_t end_ = 0;
  bool ended_ = false;
  uint64_t captured_ = 0;
  uint64_t underruns_ = 0;
  uint64_t missing_ = 0;
  uint64_t late_ = 0;
};

}  // namespace plat
