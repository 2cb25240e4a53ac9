// run: sets up the emulated PC and its backend from the options, plays the demo, writes the outputs.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../demo/scenes.h"
#include "../platform/capture/tmpfile.h"
#include "../platform/common/framelog.h"
#include "../platform/common/pc.h"
#include "../platform/common/stop.h"
#include "../platform/headless/headless.h"
#include "captures.h"
#include "fault_injection.h"
#include "music_outputs.h"
#include "timedemo.h"
#include "window.h"

namespace app {

namespace {

void say(const std::string& line) { std::fprintf(stderr, "flamecube: %s\n", line.c_str()); }

// The credits stay in the terminal as they stayed on the screen.
void print_text_screen(const plat::Pc& m) {
  if (m.text.empty()) return;
  const std::string text = m.text.dump(isatty(STDOUT_FILENO) != 0);
  std::fputs(text.c_str(), stdout);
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

}  // namespace

int run(const Options& o) {
  if (!o.export_song.empty()) return export_song(o.export_song);
  if (!song_usable(o)) return 1;  // before anything is shown
  plat::Pc& m = plat::pc();
  m.reset();
  inject_faults();  // tests only
  plat::clear_stop();
  plat::watch_stop_signals();
  for (const plat::ScriptedKey& key : o.scancodes) m.keyboard.add_script(key);

  plat::AtomicFile frame_log;
  std::string error;
  if (!o.frame_log.empty() && !frame_log.open(o.frame_log, error)) {
    say(error);
    return 2;
  }
  if (frame_log.handle() != nullptr) {
    m.on_frame = [&frame_log](const plat::Pc& pc) { std::fputs(plat::frame_log_line(pc).c_str(), frame_log.handle()); };
  }

  std::unique_ptr<Window> window = Window::open(o);
  Options outputs = o;
  if (window == nullptr && !o.headless && !o.timedemo) fall_back_to_video(outputs);
  Captures captures;
  if (!captures.open(outputs, error)) {
    say(error);
    return 2;
  }
  MusicOutputs music;
  if (!music.open(o, /*live=*/window != nullptr, error)) {
    say(error);
    return 2;
  }
  captures.attach(music.engine(), /*headless=*/window == nullptr);
  std::unique_ptr<plat::HeadlessHost> headless;
  if (window != nullptr) {
    window->start_music(music);
    m.host = captures.host(window->host());
  } else {
    music.drive_headless();
    headless = std::make_unique<plat::HeadlessHost>(o.fps);
    m.host = headless.get();
  }
  configure_demo(o);
  Timedemo timedemo(o);

  int status = 0;
  try {
    demo::main();
  } catch (const plat::Exit& e) {
    status = e.status;
    if (plat::stop_requested()) end_stopped_run();
  }
  // A stop does not wait for the release tail; the window answers while its notes ring out.
  if (!plat::stop_requested()) music.finish_tail([&m] { m.host->idle(); });
  // Decided once: a stop from here on no longer changes which files are completed.
  const bool stopped = plat::stop_requested();
  status = captures.close(status, /*complete=*/!stopped);
  if (stopped && status == 0) status = plat::stop_status();  // Ctrl+C during the tail
  if (window != nullptr) window->close();
  m.host = nullptr;
  print_text_screen(m);
  if (frame_log.handle() != nullptr && !stopped && !frame_log.commit()) {
    say("cannot write " + o.frame_log + ": " + std::strerror(errno));
    if (status == 0) status = 1;
  }
  return timedemo.report(music.close(status, /*complete=*/!stopped));
}

}  // namespace app
