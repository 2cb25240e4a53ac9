// chip_captures: --dro and --vgm: the chip's register writes of the run, timed from the first one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../platform/audio/opl2_state.h"
#include "../platform/capture/chipcapture.h"
#include "../platform/machine/oplbus.h"
#include "clip.h"
#include "listener_link.h"
#include "setup/options.h"

namespace app {

class ChipCaptures {
 public:
  // The files hold `clip`'s span of the run: with --from, the chip's whole state at its start
  // (at time 0), then the span's writes timed from there.
  explicit ChipCaptures(const Clip& clip) : clip_(clip) {}
  ~ChipCaptures();
  ChipCaptures(const ChipCaptures&) = delete;
  ChipCaptures& operator=(const ChipCaptures&) = delete;

  // Creates the files asked for (under temporary names), each starting with the platform's chip
  // set-up; false with one line in `error`.
  bool open(const Options& o, std::string& error);
  // From now on every register write on `bus` goes into the files (on the thread that writes).
  void attach(plat::OplBus& bus);
  // `complete`: the files are written, lasting as long after the last write as the audio's release
  // tail; false after one line on stderr for each that failed. Otherwise they are removed.
  bool close(bool complete);

 private:
  void on_write(const plat::OplWrite& w);
  void begin();

  const Clip& clip_;
  plat::opl2::RegisterState state_{true};
  bool started_ = false;

  std::vector<std::unique_ptr<plat::ChipCapture>> files_;
  std::vector<std::string> paths_;
  int64_t start_tick_ = -1;
  double last_ = 0.0;
  std::shared_ptr<ListenerLink<ChipCaptures>> link_;
};

}  // namespace app
