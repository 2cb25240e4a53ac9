// live: the page's entry: its address read with the option table, one run of the demo whose chip
// writes go to the audio worklet stamped with their sample frames, the keys, the player's panels,
// the CRT look.
#include <emscripten/emscripten.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../demo/scenes.h"
#include "../../platform/audio/opl2.h"
#include "../../platform/audio/opl2_state.h"
#include "../../platform/common/pc.h"
#include "../../platform/common/picture.h"
#include "../../platform/crt/look.h"
#include "../../platform/player/keys.h"
#include "../../platform/web/web_host.h"
#include "../setup/options.h"
#include "../setup/run_setup.h"
#include "../setup/whole_run.h"
#include "stamped_writes.h"

extern "C" void flamecube_web_remember(const char* key, const char* value);
extern "C" void flamecube_web_arrived(double frame);

namespace {

struct Live {
  app::Options address;  // the options the page's address gave
  app::Options options;  // this run's: the address's, with the seed it plays
  std::unique_ptr<plat::WebHost> host;
  app::StampedWrites writes;             // at the audio context's rate, for the worklet's chip
  plat::opl2::RegisterState chip{true};  // the chip's registers as the run has set them
  std::unique_ptr<plat::Timeline> timeline;
  std::vector<double> track;  // the whole run's writes, stamped as `writes`, for the music's track
  bool on_track = false;      // a move's run plays the track: it has not left the whole run's timeline
  bool left_track = false;    // ... and now it has (the song started early), not yet told the page
  std::string text;           // the last string handed to the page
  plat::Size view;            // the picture's box, in the screen's pixels
  std::string crt;            // the look's mode and mask as the page remembers them, "" none
  std::string crt_mask;
};

// Made once, not at each of the exports that reach it (a function-local static would be inlined
// into every one of them, its construction and guard too).
Live the_live;
Live& live() { return the_live; }

const char* handed(std::string text) {
  live().text = std::move(text);
  return live().text.c_str();
}

// The modifiers as the page packs them: 1 Alt, 2 Ctrl, 4 the system key.
plat::KeyPress key_press(const char* key, int modifiers) {
  plat::KeyPress press;
  press.symbol = key != nullptr ? key : "";
  // The layout's letters lower-case, as the player's table names them (Shift+P is P).
  if (press.symbol.size() == 1 && press.symbol[0] >= 'A' && press.symbol[0] <= 'Z')
    press.symbol[0] = static_cast<char>(press.symbol[0] - 'A' + 'a');
  press.alt = (modifiers & 1) != 0;
  press.ctrl = (modifiers & 2) != 0;
  press.system = (modifiers & 4) != 0;
  return press;
}

}  // namespace

extern "C" {

// The page's address (location.search) read as the command line's options; "" when it is good,
// otherwise one line for each bad value.
EMSCRIPTEN_KEEPALIVE const char* fc_options(const char* search) {
  Live& l = live();
  l.address = app::Options{};
  std::string out;
  for (const std::string& e : app::parse_address(app::query_pairs(search != nullptr ? search : ""), l.address))
    out += e + "\n";
  l.options = l.address;
  return handed(out);
}

// Whether the address asked for no sound.
EMSCRIPTEN_KEEPALIVE int fc_muted() { return live().address.mute ? 1 : 0; }

// The seed of the run prepared last: the address's, or else the one the clock gave it, as the
// demo would take it from the clock itself; so the page can name it and link to the same run.
EMSCRIPTEN_KEEPALIVE int fc_seed() { return live().options.seed; }

// The chip the worklet plays: the core's place in the list of cores, and 1 when the waveform
// registers are enabled.
EMSCRIPTEN_KEEPALIVE int fc_chip_core() {
  plat::OplCore core = plat::OplCore::nuked;
  plat::opl_core_from_name(live().options.opl_core, core);
  for (std::size_t i = 0; i < std::size(plat::kOplCores); ++i)
    if (plat::kOplCores[i].core == core) return static_cast<int>(i);
  return 0;
}
EMSCRIPTEN_KEEPALIVE int fc_waveforms() { return live().options.waveforms ? 1 : 0; }

// The picture's box on the page in the screen's pixels (CSS pixels times the device's ratio), as it
// is now and whenever it changes.
EMSCRIPTEN_KEEPALIVE void fc_view(int width, int height) {
  Live& l = live();
  l.view = {width, height};
  if (l.host != nullptr) l.host->set_view(l.view);
}

// The look's mode and mask the page remembered from an earlier visit ("" for none): the address's
// choice wins, then these, then auto and the aperture grille. Before fc_prepare.
EMSCRIPTEN_KEEPALIVE void fc_remembered(const char* crt, const char* mask) {
  live().crt = crt != nullptr ? crt : "";
  live().crt_mask = mask != nullptr ? mask : "";
}

// Prepares a run whose music plays at the audio context's `rate`; `silent`: the ticks keep time
// but nobody hears the writes. `again`: R's run or a move's, with the same player (its volume,
// mute and panels) as the one before. 0, or 1 when the rate is not one.
EMSCRIPTEN_KEEPALIVE int fc_prepare(int rate, int silent, int again) {
  if (rate <= 0) return 1;
  Live& l = live();
  // Played again: the mode C left, should the page have nowhere to remember it.
  if (l.host != nullptr) l.crt = plat::crt::mode_name(l.host->crt());
  plat::Pc& pc = plat::pc();
  pc.reset();
  if (again == 0 || l.host == nullptr) {
    plat::crt::Mode crt = plat::crt::Mode::automatic;
    plat::crt::Mask mask = plat::crt::Mask::grille;
    plat::crt::mode_from_name(l.address.crt.empty() ? l.crt : l.address.crt, crt);
    plat::crt::mask_from_name(l.address.crt_mask.empty() ? l.crt_mask : l.address.crt_mask, mask);
    // As the window: the mode is remembered when C changes it, the mask when the address gives it.
    if (!l.address.crt_mask.empty()) {
      l.crt_mask = plat::crt::mask_name(mask);
      flamecube_web_remember("crt-mask", l.crt_mask.c_str());
    }
    l.host = std::make_unique<plat::WebHost>(pc.machine, pc.run, l.address.fps, crt, mask);
    l.host->set_view(l.view);
    l.host->song_step = [&timer = pc.machine.timer] { return app::song_step(timer); };
    l.timeline = std::make_unique<plat::Timeline>(app::whole_run_timeline(l.address));
    l.host->set_timeline(*l.timeline);
  }
  // A move plays the same run again (its seed kept) up to its place; R and the first run start anew.
  const bool move = again != 0 && l.host->move_asked().has_value();
  if (again != 0) l.host->restarted();
  if (!move) l.options = l.address;
  if (!l.options.seeded) {
    l.options.seeded = true;
    l.options.seed = static_cast<uint16_t>(l.host->calendar_time() & 0xFFFFu);
  }
  app::configure_demo(l.options, {});
  pc.host = l.host.get();
  l.writes.clear();
  l.writes.set_kept(silent == 0);
  l.writes.listen(pc.machine.opl, rate);
  l.chip = plat::opl2::RegisterState{l.options.waveforms};
  // A song that starts before the whole run's (Escape in the picture scene) leaves the track.
  l.on_track = false;
  l.left_track = false;
  const uint64_t installed = plat::Timeline::ticks_by_frames(l.timeline->shape().picture_frames, l.timeline->fps());
  pc.machine.opl.add_listener([&l, installed](const plat::OplWrite& w) {
    l.chip.write(w.reg, w.val);
    if (l.on_track && w.tick < installed) {
      l.on_track = false;
      l.left_track = true;
    }
  });
  // At a place moved to the worklet's chip starts afresh at its frame, set to the registers the run
  // has written by then, and plays on from there.
  l.host->arrived = [&l, rate](const plat::Place& place) {
    const double frame = static_cast<double>(l.timeline->sample(l.timeline->units(place), rate));
    l.writes.clear();
    l.on_track = true;
    for (const plat::opl2::RegisterWrite& w : l.chip.writes()) l.writes.add(frame, w.reg, w.val);
    flamecube_web_arrived(frame);
  };
  return 0;
}

// The whole demo; it suspends itself at every frame and poll of the final wait. The music ends
// at fc_known(), where its release tail begins.
EMSCRIPTEN_KEEPALIVE void fc_run() {
  demo::main();
  plat::pc().host = nullptr;
}

// Runs the timer's ticks until the music is complete up to `frame` at least; returns how many
// writes came since the last call (fc_writes() holds them: frame, register, value each).
EMSCRIPTEN_KEEPALIVE int fc_advance(double frame) {
  Live& l = live();
  if (l.writes.rate() <= 0) return 0;  // no run prepared
  plat::Timer& timer = plat::pc().machine.timer;
  while (static_cast<double>(plat::tick_position(timer.ticks(), l.writes.rate())) < frame) {
    const uint64_t before = timer.ticks();
    timer.tick();
    if (timer.ticks() == before) break;  // a held timer keeps no time
  }
  return static_cast<int>(l.writes.take().size() / 3);
}
EMSCRIPTEN_KEEPALIVE const double* fc_writes() { return live().writes.taken().data(); }

// Every write before this frame has been handed: no later write falls earlier (the frame of the
// last tick run).
EMSCRIPTEN_KEEPALIVE double fc_known() {
  const int rate = live().writes.rate();
  return rate > 0 ? static_cast<double>(plat::tick_position(plat::pc().machine.timer.ticks(), rate)) : 0;
}

// A key event while the run plays (KeyboardEvent.key and .code, the modifiers, whether it repeats):
// 0 it went to the data port, 1 the player took it, 2 the player took it and the page toggles
// fullscreen, 3 the player took it and the run ends at once for the page to start it again.
EMSCRIPTEN_KEEPALIVE int fc_key(const char* key, const char* code, int down, int repeat, int modifiers) {
  Live& l = live();
  if (l.host == nullptr) return 0;
  using Answer = plat::WebHost::KeyAnswer;
  switch (l.host->key(key_press(key, modifiers), code != nullptr ? code : "", down != 0, repeat != 0)) {
    case Answer::port:
      return 0;
    case Answer::player:
      return 1;
    case Answer::fullscreen:
      return 2;
    case Answer::restart:
      return 3;
  }
  return 1;
}

// The whole run's chip writes at `rate` (frame, register, value each; fc_track_writes() holds them),
// for the music's track, rendered ahead of the moves; before a run is prepared. Returns how many.
EMSCRIPTEN_KEEPALIVE int fc_track(int rate) {
  Live& l = live();
  l.track.clear();
  if (rate <= 0) return 0;
  const plat::Timeline timeline = app::whole_run_timeline(l.address);
  for (const plat::OplWrite& w : app::whole_run_writes({}, timeline, plat::pc()))
    l.track.insert(l.track.end(), {static_cast<double>(plat::tick_position(w.tick, rate)), static_cast<double>(w.reg),
                                   static_cast<double>(w.val)});
  return static_cast<int>(l.track.size() / 3);
}
EMSCRIPTEN_KEEPALIVE const double* fc_track_writes() { return live().track.data(); }
// Where the whole run's song stops, at `rate`: its release tail begins there.
EMSCRIPTEN_KEEPALIVE double fc_track_end(int rate) {
  const plat::Timeline timeline = app::whole_run_timeline(live().address);
  return static_cast<double>(plat::tick_position(timeline.wait_start_tick() + timeline.shape().wait_ticks, rate));
}
// Once, when the run of a move has left the track: its music goes on from a live chip.
EMSCRIPTEN_KEEPALIVE int fc_left_track() {
  const bool left = live().left_track;
  live().left_track = false;
  return left ? 1 : 0;
}

// The run has ended: when L loops it, it plays again from its start (the same run), and 1.
EMSCRIPTEN_KEEPALIVE int fc_loop() {
  Live& l = live();
  if (l.host == nullptr || !l.host->looping() || l.timeline == nullptr) return 0;
  return l.host->loop(l.timeline->first()) ? 1 : 0;
}

// The seek bar: a move to the place at `fraction` (0 to 1) of the run; 3 when the run ends for the
// page to start it there (as fc_key's answer), else 0.
EMSCRIPTEN_KEEPALIVE int fc_seek_to(double fraction) {
  Live& l = live();
  if (l.host == nullptr || l.timeline == nullptr) return 0;
  return l.host->seek_to(fraction * l.timeline->length_seconds()) ? 3 : 0;
}

// Where the run is, as a fraction of its length, and where its scene `stage` (0 picture, 1 object,
// 2 the credits) begins; -1 while it is at none of its places.
EMSCRIPTEN_KEEPALIVE double fc_timeline_at(int stage) {
  Live& l = live();
  if (l.host == nullptr || l.timeline == nullptr) return -1;
  const std::optional<plat::Place> place =
      stage < 0 ? l.host->place() : std::optional<plat::Place>{plat::Place{static_cast<plat::Place::Stage>(stage), 0}};
  if (!place || !l.timeline->contains(*place)) return -1;
  return l.timeline->seconds(*place) / l.timeline->length_seconds();
}

// Whether the run ended last goes on at a place a move asked for (the music follows when it is reached).
EMSCRIPTEN_KEEPALIVE int fc_moving() { return live().host != nullptr && live().host->move_asked() ? 1 : 0; }

// Whether the run prepared last was ended by R or a move, to be started again.
EMSCRIPTEN_KEEPALIVE int fc_restarting() { return live().host != nullptr && live().host->restarting() ? 1 : 0; }

// Before a run: 2 when the key is the player's fullscreen key, else 0.
EMSCRIPTEN_KEEPALIVE int fc_fullscreen_key(const char* key, int modifiers) {
  return plat::player_key(key_press(key, modifiers)) == plat::PlayerKey::fullscreen ? 2 : 0;
}

// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void fc_hidden(int hidden) {
  if (live().host != nullptr) live().host->set_hidden(hidden != 0);
}

EMSCRIPTEN_KEEPALIVE int fc_paused() { return live().host != nullptr && live().host->paused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int fc_details() { return live().host != nullptr && live().host->details_shown() ? 1 : 0; }

// The status panel's lines and the help screen's, '\n' after each; "" when there are none.
EMSCRIPTEN_KEEPALIVE const char* fc_status() { return handed(live().host ? live().host->status_text() : ""); }
EMSCRIPTEN_KEEPALIVE const char* fc_help() { return handed(live().host ? live().host->help_text() : ""); }

// "", "picture", "object" or "wait"; the frames presented in it.
EMSCRIPTEN_KEEPALIVE const char* fc_stage() { return plat::pc().run.stage().c_str(); }
EMSCRIPTEN_KEEPALIVE uint32_t fc_frame() { return plat::pc().run.frame(); }

}  // extern "C"
