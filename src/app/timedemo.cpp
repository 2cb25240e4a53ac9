// timedemo: frame count and time of the scenes; seconds of audio the chosen emulator renders per second of CPU.
#include "timedemo.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "../platform/audio/engine.h"
#include "../platform/audio/oplchip.h"
#include "../platform/common/stop.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the CPU time of the calling thread alone, so sleeping or other threads' work adds nothing
// to a difference of two readings. 2 s and 500000000 ns give 2.5.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Rendered {
  double audio_seconds = 0.0;
  double cpu_seconds = 0.0;
};

// The run's chip stream again, on a chip of its own: from the first write to the last, then the
// longest release tail. Only the chip's work is timed.
Rendered render_offline(const std::vector<plat::OplWrite>& writes, plat::OplCore core, bool waveforms) {
  constexpr int kRate = plat::AudioEngine::kRate;
  constexpr std::size_t kBlock = 1024;
  Rendered r;
  // With no writes both figures stay zero, and front() below needs at least one.
  if (writes.empty()) return r;
  plat::OplChip chip(core, kRate);
  const plat::opl2::RegisterWrite setup = plat::opl2::setup_write(waveforms);  // as the run's engine sets it up
  chip.write(setup.reg, setup.val);
  std::vector<int16_t> block(kBlock * plat::OplChip::kChannels);
  // Positions count from the first write, so the silence before it is neither rendered nor timed.
  const uint64_t origin = plat::AudioEngine::tick_position(writes.front().tick, kRate);
  uint64_t position = 0;
  const auto render_to = [&](uint64_t target) {
    while (position < target) {
      // The last block is cut to land exactly on the target: 2500 frames go as 1024, 1024 and 452.
      // A target already reached renders nothing, so writes of one tick follow each other
      // directly.
      const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(kBlock, target - position));
      chip.generate(block.data(), n);
      position += n;
    }
  };
  const double start = thread_cpu_seconds();
  for (const plat::OplWrite& w : writes) {
    render_to(plat::AudioEngine::tick_position(w.tick, kRate) - origin);
    chip.write(w.reg, w.val);
  }
  // The position here is the last write's, so the tail is added after it.
  render_to(position + static_cast<uint64_t>(kRate) * plat::AudioEngine::kTailSeconds);
  r.cpu_seconds = thread_cpu_seconds() - start;
  r.audio_seconds = static_cast<double>(position) / kRate;
  return r;
}

// A zero time gives a rate of 0 instead of a division by zero.
double per_second(double amount, double seconds) { return seconds > 0.0 ? amount / seconds : 0.0; }

}  // namespace

// Shared by the Timedemo and both callbacks: they fill it during the run, and report() reads it
// afterwards.
struct Timedemo::State {
  plat::OplCore core = plat::OplCore::nuked;
  bool waveforms = true;
  Clock::time_point start = Clock::now();
  Clock::time_point last_frame = start;
  uint64_t frames = 0;
  std::mutex lock;  // the writes come from whoever ticks the timer
  std::vector<plat::OplWrite> writes;
};

Timedemo::Timedemo(const Options& o, plat::OplBus& bus, plat::Hooks& hooks) {
  if (!o.timedemo) return;
  state_ = std::make_shared<State>();
  plat::opl_core_from_name(o.opl_core, state_->core);
  state_->waveforms = o.waveforms;
  // The callback holds its own reference to the state, which therefore outlives the Timedemo if
  // the bus does.
  bus.add_listener([state = state_](const plat::OplWrite& w) {
    std::lock_guard<std::mutex> hold(state->lock);
    state->writes.push_back(w);
  });
  hooks.add_frame_observer([state = state_](const plat::Machine&, const plat::RunState&) {
    ++state->frames;
    state->last_frame = Clock::now();
  });
  // Both times are set alike once the callbacks are in place, so a run without frames measures 0
  // s.
  state_->start = state_->last_frame = Clock::now();
}

Timedemo::~Timedemo() = default;

int Timedemo::report(int status) {
  if (state_ == nullptr || status != 0 || plat::stop_requested()) return status;
  // Measured to the last frame, not to this call, so what follows that frame is not counted.
  const double seconds = std::chrono::duration<double>(state_->last_frame - state_->start).count();
  std::printf("timedemo: %llu frames in %.3f s: %.1f frames per second\n",
              static_cast<unsigned long long>(state_->frames), seconds,
              per_second(static_cast<double>(state_->frames), seconds));
  std::vector<plat::OplWrite> writes;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    // Swapping takes the writes without copying them and frees the lock before the long render.
    writes.swap(state_->writes);
  }
  const Rendered music = render_offline(writes, state_->core, state_->waveforms);
  std::printf("timedemo: music (%s): %.1f s of audio in %.3f s of CPU: %.1f s of audio per second\n",
              plat::opl_core_name(state_->core), music.audio_seconds, music.cpu_seconds,
              per_second(music.audio_seconds, music.cpu_seconds));
  std::fflush(stdout);
  return status;
}

}  // namespace app
