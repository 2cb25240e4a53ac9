// run: sets up the emulated PC and its backend from the options, plays the demo, writes the outputs.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "../demo/musik2.h"
#include "../demo/render.h"
#include "../demo/scenes.h"
#include "../platform/common/framelog.h"
#include "../platform/common/pc.h"
#include "../platform/common/stop.h"
#include "../platform/headless/headless.h"
#include "../platform/io/atomic_file.h"
#include "../platform/io/output_target.h"
#include "../platform/io/say.h"
#include "../platform/io/std_streams.h"
#include "captures.h"
#include "clip.h"
#include "fault_injection.h"
#include "music_outputs.h"
#include "output_checks.h"
#include "setup/run_setup.h"
#include "setup/whole_run.h"
#include "timedemo.h"
#include "viewer.h"
#include "window.h"

namespace app {

namespace {

// The credits stay in the terminal as they stayed on the screen.
void print_text_screen(const plat::TextScreen& text) {
  if (text.empty()) return;
  plat::print(text.dump(plat::colour_terminal(STDOUT_FILENO)));
}

// An output that could not be opened: status 2 after its line, or the stop that cut the wait short.
int open_failed(const std::string& error) {
  if (plat::stop_requested()) return plat::stop_status();
  plat::say(error);
  return 2;
}

// After a stop (window closed, SIGINT, SIGTERM, SIGHUP) the program is cut short.
void end_stopped_run(const plat::Timer& timer) { end_cut_short(timer); }

// The window's R without a window of moves (none is built without SDL): the demo from its start
// on the same machine.
void restart_run(const Options& o, const std::vector<uint8_t>& song, plat::Pc& pc) {
  end_stopped_run(pc.machine.timer);
  pc.restart();
  configure_demo(o, song);
}

// What the captures are, apart from the frame log (which goes on logging what the window shows).
bool records(const Options& o) {
  if (!o.png_dir.empty()) return true;
  for (const NamedOutput& out : named_outputs(o))
    if (std::string(out.option) != "--frame-log") return true;
  return false;
}

// How stderr names the person's end of a run.
const char* ending(plat::EndReason why) {
  switch (why) {
    case plat::EndReason::window_closed:
      return "the window was closed";
    case plat::EndReason::quit_key:
      return "Q was pressed";
    case plat::EndReason::none:
      break;
  }
  return "the run was ended";
}

// A recording ends where the person ends it: every capture is completed there, and one line says
// so ("the captures end at 0:12: a seek"). The window's first move through the run (a seek, a step,
// a jump, R, a loop) ends the recordings the same way, and the line names the move.
void say_captures_end(const plat::Timer& timer, const char* why) {
  const auto seconds = static_cast<long>(static_cast<double>(timer.ticks()) * plat::kTickSeconds);
  char at[32];
  std::snprintf(at, sizeof at, "%ld:%02ld", seconds / 60, seconds % 60);
  plat::say(std::string("the captures end at ") + at + ": " + why);
}

// --loop plays on for ever: in a window, and never into a capture, which would grow for ever.
bool check_loop(const Options& o, std::string& error) {
  if (!o.loop) return true;
  if (o.headless || o.timedemo) {
    error = "--loop is for the window; a headless run plays once";
    return false;
  }
  if (!o.png_dir.empty()) {
    error = "--loop plays the run again and again; it cannot be combined with --png-dir";
    return false;
  }
  for (const NamedOutput& out : named_outputs(o)) {
    error = std::string("--loop plays the run again and again; it cannot be combined with ") + out.option;
    return false;
  }
  return true;
}

// One run, from the checks of its outputs to their completion.
int play(const Options& o, const RunObservers& observers) {
  if (!o.export_song.empty()) return export_song(o);
  std::string error;
  if (!check_loop(o, error)) {
    plat::say(error);
    return 2;
  }
  if (!check_outputs(o, error)) return open_failed(error);  // before anything is shown
  const bool credits = !writes_standard_output(o);          // which then gets nothing else
  std::vector<uint8_t> song;
  if (const int status = read_song(o, song); status != 0) return status;
  plat::Pc& pc = plat::pc();
  const plat::Timeline timeline = whole_run_timeline(o);
  // A window moves in the run: its chip writes, worked out now (a few milliseconds), before anything
  // is attached to the machine.
  std::vector<plat::OplWrite> writes;
  if (!o.headless && !o.timedemo) writes = whole_run_writes(song, timeline, pc);
  pc.reset();
  inject_faults(pc.machine.memory);  // tests only
  for (const plat::ScriptedKey& key : o.scancodes) pc.run.add_key(key);

  Clip clip;
  if (!clip.open(o, timeline, error)) {
    plat::say(error);
    return 2;
  }
  clip.attach(pc.hooks, pc.machine.timer);

  plat::AtomicFile frame_log;
  std::unique_ptr<Viewer> viewer;
  if (!o.frame_log.empty() && !frame_log.open(o.frame_log, error)) return open_failed(error);
  if (frame_log.handle() != nullptr) {
    // A window's log holds what it showed: not the frames on the way to a place moved to.
    pc.hooks.add_frame_observer([&frame_log, &clip, &viewer](const plat::Machine& m, const plat::RunState& run) {
      if (!clip.recording() || (viewer != nullptr && !viewer->showing())) return;
      const std::string line = plat::frame_log_line(m.video, run);
      frame_log.write(line.data(), line.size());
    });
  }

  std::unique_ptr<Window> window = Window::open(o, pc, observers.presented);
  Options outputs = o;
  if (window == nullptr && !o.headless && !o.timedemo && fall_back_to_video(outputs) && !check_outputs(outputs, error))
    return open_failed(error);
  Captures captures(pc, clip);
  if (!captures.open(outputs, error)) return open_failed(error);
  MusicOutputs music(pc.machine, clip);
  Options music_options = o;
  if (window != nullptr) music_options.mute = false;  // the window mutes what it plays, and M unmutes
  if (!music.open(music_options, /*live=*/window != nullptr, error)) return open_failed(error);
  if (plat::stop_requested()) return plat::stop_status();
  plat::watch_stop_signals();  // from here on, interrupted calls resume and the run ends at its next step
  captures.attach(music.engine(), /*headless=*/window == nullptr);
  std::unique_ptr<plat::HeadlessHost> headless;
  int status = 0;
  bool recordings_ended = false;  // by the window's first move
  if (window != nullptr) {
    window->start_music(music);
    // The first move ends the recordings there, whole, with the release tail; the frame log goes on.
    auto end_recordings = [&](const char* move) {
      music.finish_now();
      status = captures.close(status, /*complete=*/true);
      status = music.close(status, /*complete=*/true);
      viewer->set_window_host(window->host());
      recordings_ended = true;
      if (records(o)) say_captures_end(pc.machine.timer, move);
    };
    viewer = std::make_unique<Viewer>(pc, o, song, timeline, std::move(writes), *window, end_recordings);
    pc.host = viewer->host(captures.host(window->host()));
  } else {
    music.drive_headless();
    headless = std::make_unique<plat::HeadlessHost>(o.fps, pc.machine.timer);
    pc.host = headless.get();
  }
  configure_demo(o, song);
  Timedemo timedemo(o, pc.machine.opl, pc.hooks);

  for (bool again = true; again;) {
    again = false;
    try {
      demo::main();
      if (viewer != nullptr && window->looping() && !plat::stop_requested()) {
        viewer->move(timeline.first(), /*new_run=*/false, "a loop");
        again = true;
      }
    } catch (const plat::Exit& e) {
      status = e.status;
      if (plat::stop_requested()) end_stopped_run(pc.machine.timer);
    } catch (const plat::Restart&) {
      if (viewer != nullptr) {
        viewer->move(timeline.first(), /*new_run=*/true, "R");
      } else {
        restart_run(o, song, pc);
      }
      again = true;
    } catch (const plat::Seek& seek) {
      viewer->move(seek.place, /*new_run=*/false, seek.move);  // only a window moves
      again = true;
    }
  }
  // A signal does not wait for the release tail; the window answers while its notes ring out,
  // and after the person's end the files get the tail at once. A key then is too late to move in
  // the run: it is over.
  const auto answer = [&pc] {
    try {
      pc.host->idle();
    } catch (const plat::Restart&) {
    } catch (const plat::Seek&) {
    }
  };
  if (!plat::stop_abandons()) {
    music.finish_tail(answer);
    if (viewer != nullptr) viewer->ring_out(answer);
  }
  // Decided once: a stop from here on no longer changes which files are completed.
  const bool stopped = plat::stop_abandons();
  const plat::EndReason ended = plat::end_reason();
  status = captures.close(status, /*complete=*/!stopped);
  if (stopped && status == 0) status = plat::stop_status();  // Ctrl+C during the tail
  if (window != nullptr) window->close();
  pc.host = nullptr;
  viewer.reset();
  if (frame_log.handle() != nullptr && !stopped && !frame_log.commit()) {
    plat::say(plat::cannot_write(o.frame_log, errno));
    if (status == 0) status = 1;
  }
  status = music.close(status, /*complete=*/!stopped);
  // (After a move only the frame log was still recording.)
  const bool recording = recordings_ended ? !o.frame_log.empty() : !named_outputs(o).empty() || !o.png_dir.empty();
  if (ended != plat::EndReason::none && recording) say_captures_end(pc.machine.timer, ending(ended));
  // Every file is complete: a closed standard output from here on costs none of them.
  if (credits) print_text_screen(pc.machine.text);
  status = timedemo.report(status);
  if (!plat::finish_standard_output()) {
    plat::say(plat::cannot_write("-", errno));
    if (status == 0) status = 1;
  }
  return status;
}

}  // namespace

int run(const Options& o, const RunObservers& observers) {
  // A signal that came before this point (the program's entry watches from its first line) counts.
  plat::watch_stop_signals(/*interrupt_waits=*/true);
  int status = 0;
  try {
    status = play(o, observers);
  } catch (const plat::Exit& e) {
    status = e.status;  // a lost display outside the demo's run: every output is gone with the unwinding
  }
  plat::clear_stop();  // the next run in this process starts afresh
  return status;
}

}  // namespace app
