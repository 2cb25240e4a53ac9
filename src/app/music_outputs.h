// music_outputs: the music's side of a run: the song options, the emulated chip and its audio, the logs.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../platform/audio/engine.h"
#include "../platform/audio/opl2_state.h"
#include "../platform/capture/wav.h"
#include "../platform/io/atomic_file.h"
#include "../platform/machine/machine.h"
#include "../platform/threads/timerthread.h"
#include "clip.h"
#include "listener_link.h"
#include "setup/options.h"

namespace app {

// --export-song FILE: writes the built-in song's 3619 bytes. 0; 2 when the file cannot be
// created or another output is asked for too; 1 when it cannot be completed; errors as one line
// on stderr.
int export_song(const Options& o);

// The chip, the audio engine, --opl-log, --wav and --mute around one run. Use, in order:
//   open() after Pc::reset(); one of drive_headless(), engine()->render() from an audio device's
//   callback, drive_without_device(); the program; finish_tail(); stop any audio device; close().
class MusicOutputs {
 public:
  // The chip hears `machine`'s bus and runs on its timer; the files hold `clip`'s span of the run.
  MusicOutputs(plat::Machine& machine, const Clip& clip) : machine_(machine), clip_(clip) {}
  MusicOutputs(const MusicOutputs&) = delete;
  MusicOutputs& operator=(const MusicOutputs&) = delete;
  ~MusicOutputs();

  // Creates the output files and connects the bus. `live`: a window run, which always has the
  // chip; headless runs make it only for --wav. false with one line in `error` (status 2).
  bool open(const Options& o, bool live, std::string& error);
  // The engine for an audio device's callback (pull mode); nullptr when there is no chip.
  plat::AudioEngine* engine() { return engine_.get(); }
  // Headless: the virtual clock's ticks render the audio offline.
  void drive_headless();
  // Live without an audio device: a steady timer thread drives the ticks and nothing is heard
  // (a --wav still records). Prints one line saying so, naming `reason`.
  void drive_without_device(const std::string& reason);
  // After stopsong: the release tail, rendered here for the files. With a device, first a short
  // faded ring-out (about 300 ms) during which `idle` keeps the window answering.
  void finish_tail(const std::function<void()>& idle = {});
  // The same at once, the device (held already) hearing none of it: a window's move ends the
  // recordings there.
  void finish_now();
  // Stops the timer thread, destroys the engine (any audio device must be closed by now) and
  // completes the files; returns `status`, or 1 if a file failed. Not `complete` (the run was
  // stopped): the files are removed instead and nothing appears under the requested names.
  int close(int status, bool complete = true);

 private:
  void begin_log(plat::AtomicFile& file);
  void log_write(plat::AtomicFile& file, const plat::OplWrite& w);

  plat::Machine& machine_;
  const Clip& clip_;
  uint64_t wav_at_ = 0;  // sample frames of the run's audio the WAV's sink has seen
  plat::opl2::RegisterState log_state_{true};
  bool log_started_ = false;  // the log's span has begun (with a clip: its state written)
  // What the log's bus listener holds: the file while it is open.
  std::shared_ptr<ListenerLink<plat::AtomicFile>> log_link_;
  std::string opl_log_path_;
  std::string wav_path_;
  plat::AtomicFile opl_log_;
  plat::WavWriter wav_;
  bool wav_open_ = false;
  bool pushing_ = false;
  std::unique_ptr<plat::AudioEngine> engine_;
  std::unique_ptr<plat::TimerThread> clock_;
};

}  // namespace app
