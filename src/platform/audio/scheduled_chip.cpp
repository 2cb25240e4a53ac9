// scheduled_chip: stamped writes applied at their frames, the chip rendered between them, the tail.
#include "scheduled_chip.h"

#include <algorithm>

namespace plat {

// Feeds queued register writes to the chip at their frames. render() cuts its block at the next
// write and at the tail's start; for each piece apply_due() sends what is due, then produce()
// fills the samples and moves position_ on.
ScheduledChip::ScheduledChip(OplCore core, bool waveforms, int rate)
    : chip_(core, rate), stage_(core, rate), tail_(rate) {
  const opl2::RegisterWrite setup = opl2::setup_write(waveforms);
  chip_.write(setup.reg, setup.val);
}

void ScheduledChip::write_at(uint64_t frame, uint8_t reg, uint8_t val) {
  if (frame < position_) ++late_;
  // Frames must not decrease along the queue: apply_due() looks only at the front, so a later
  // frame there would hold back the writes behind it.
  writes_.push_back({std::max(frame, position_), reg, val});
}

void ScheduledChip::known_until(uint64_t frame) { known_ = std::max(known_, frame); }

void ScheduledChip::end_at(uint64_t frame) {
  ended_ = true;
  end_ = std::max(frame, position_);
  known_until(end_);
}

void ScheduledChip::apply_due() {
  while (!writes_.empty() && writes_.front().frame <= position_) {
    chip_.write(writes_.front().reg, writes_.front().val);
    writes_.pop_front();
  }
}

void ScheduledChip::render(int16_t* out, std::size_t frames) {
  if (!ended_ && position_ + frames > known_) {
    ++underruns_;
    // At position_ 100 with known_ 150, a render of 100 misses 50. With known_ 80 it misses 100,
    // since frames 80 to 99 were counted when played.
    missing_ += position_ + frames - std::max(known_, position_);
  }
  std::size_t done = 0;
  while (done < frames) {
    apply_due();
    // Up to the next write, and the tail's start, whichever comes first.
    uint64_t until = position_ + (frames - done);
    if (!writes_.empty()) until = std::min(until, writes_.front().frame);
    // No piece straddles end_, so produce() can treat each as wholly music or wholly tail.
    if (ended_ && position_ < end_) until = std::min(until, end_);
    const std::size_t n = static_cast<std::size_t>(until - position_);
    produce(out + done * kChannels, n);
    done += n;
  }
}

void ScheduledChip::produce(int16_t* out, std::size_t frames) {
  const bool in_tail = ended_ && position_ >= end_;
  if (in_tail && tail_.finished()) {
    std::fill(out, out + frames * kChannels, int16_t{0});
  } else {
    chip_.generate(out, frames);
    stage_.process(out, frames);
    const std::size_t kept = in_tail ? tail_.keep(out, frames) : frames;
    std::fill(out + kept * kChannels, out + frames * kChannels, int16_t{0});
    captured_ += kept;
  }
  position_ += frames;
}

}  // namespace plat
