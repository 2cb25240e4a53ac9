// run: sets up the emulated PC and its backend from the options, plays the demo, writes the outputs.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../demo/musik2.h"
#include "../demo/render.h"
#include "../demo/scenes.h"
#include "../platform/common/framelog.h"
#include "../platform/common/pc.h"
#include "../platform/common/stop.h"
#include "../platform/headless/headless.h"
#include "../platform/io/atomic_file.h"
#include "../platform/io/say.h"
#include "capture_options.h"
#include "captures.h"
#include "fault_injection.h"
#include "music_outputs.h"
#include "timedemo.h"
#include "window.h"

namespace app {

namespace {

// The credits stay in the terminal as they stayed on the screen.
void print_text_screen(const plat::TextScreen& text) {
  if (text.empty()) return;
  const std::string dump = text.dump(isatty(STDOUT_FILENO) != 0);
  std::fputs(dump.c_str(), stdout);
  std::fflush(stdout);
}

void configure_demo(const Options& o) {
  demo::reset_state();
  demo::runopts.picture = o.scene == "all" || o.scene == "picture";
  demo::runopts.object = o.scene == "all" || o.scene == "object";
  demo::runopts.seeded = o.seeded;
  demo::runopts.seed = o.seed;
  demo::runopts.song = o.song.empty() ? nullptr : o.song.c_str();
}

// After a stop (window closed, SIGINT, SIGTERM) the program is cut short: the timer handler is
// removed and the voices released if the song plays, and the buffers go, as at a normal end.
void end_stopped_run(const plat::Timer& timer) {
  if (timer.installed()) demo::stopsong();
  demo::end();
}

}  // namespace

int run(const Options& o, const RunObservers& observers) {
  if (!o.export_song.empty()) return export_song(o.export_song);
  if (!song_usable(o)) return 1;  // before anything is shown
  plat::Pc& pc = plat::pc();
  pc.reset();
  inject_faults(pc.machine.memory);  // tests only
  plat::clear_stop();
  plat::watch_stop_signals();
  for (const plat::ScriptedKey& key : o.scancodes) pc.run.add_key(key);

  plat::AtomicFile frame_log;
  std::string error;
  if (!o.frame_log.empty() && !frame_log.open(o.frame_log, error)) {
    plat::say(error);
    return 2;
  }
  if (frame_log.handle() != nullptr) {
    pc.hooks.add_frame_observer([&frame_log](const plat::Machine& m, const plat::RunState& run) {
      std::fputs(plat::frame_log_line(m.video, run).c_str(), frame_log.handle());
    });
  }

  std::unique_ptr<Window> window = Window::open(o, pc, observers.presented);
  Options outputs = o;
  if (window == nullptr && !o.headless && !o.timedemo) fall_back_to_video(outputs);
  Captures captures(pc);
  if (!captures.open(outputs, error)) {
    plat::say(error);
    return 2;
  }
  MusicOutputs music(pc.machine);
  if (!music.open(o, /*live=*/window != nullptr, error)) {
    plat::say(error);
    return 2;
  }
  captures.attach(music.engine(), /*headless=*/window == nullptr);
  std::unique_ptr<plat::HeadlessHost> headless;
  if (window != nullptr) {
    window->start_music(music);
    pc.host = captures.host(window->host());
  } else {
    music.drive_headless();
    headless = std::make_unique<plat::HeadlessHost>(o.fps, pc.machine.timer);
    pc.host = headless.get();
  }
  configure_demo(o);
  Timedemo timedemo(o, pc.machine.opl, pc.hooks);

  int status = 0;
  try {
    demo::main();
  } catch (const plat::Exit& e) {
    status = e.status;
    if (plat::stop_requested()) end_stopped_run(pc.machine.timer);
  }
  // A stop does not wait for the release tail; the window answers while its notes ring out.
  if (!plat::stop_requested()) music.finish_tail([&pc] { pc.host->idle(); });
  // Decided once: a stop from here on no longer changes which files are completed.
  const bool stopped = plat::stop_requested();
  status = captures.close(status, /*complete=*/!stopped);
  if (stopped && status == 0) status = plat::stop_status();  // Ctrl+C during the tail
  if (window != nullptr) window->close();
  pc.host = nullptr;
  print_text_screen(pc.machine.text);
  if (frame_log.handle() != nullptr && !stopped && !frame_log.commit()) {
    plat::say("cannot write " + o.frame_log + ": " + std::strerror(errno));
    if (status == 0) status = 1;
  }
  return timedemo.report(music.close(status, /*complete=*/!stopped));
}

}  // namespace app
