// The whole run worked out ahead (its places, its chip writes, its audio) against the run itself, and the timeline's
// arithmetic.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/setup/options.h"
#include "app/setup/whole_run.h"
#include "demo/scenes.h"
#include "platform/audio/engine.h"
#include "platform/audio/track.h"
#include "platform/common/framelog.h"
#include "platform/common/pc.h"
#include "platform/common/timeline.h"
#include "platform/headless/headless.h"
#include "render.h"

namespace {

using plat::Place;
using Stage = plat::Place::Stage;

// What a headless run did: the frames of each stage, the final wait's ticks, every chip write and,
// when asked for, its audio as --wav records it; the frame log's lines of the frames drawn to be
// seen, and the text screen it ends on.
struct Played {
  std::map<std::string, uint32_t> frames;
  uint64_t wait_ticks = 0;
  std::vector<plat::OplWrite> writes;
  std::vector<int16_t> samples;
  std::vector<std::string> seen;
  plat::TextScreen credits;
};

// With a `towards` place, the frames of the stages before its own go by unseen, as on the way to a
// place moved to.
class CountingHost final : public plat::HeadlessHost {
 public:
  CountingHost(int fps, plat::Timer& timer, const plat::RunState& run, Played& played,
               std::optional<Place> towards = std::nullopt)
      : HeadlessHost(fps, timer), run_(run), played_(played), towards_(towards) {}
  void frame_shown() override {
    ++played_.frames[run_.stage()];
    if (frame_seen()) played_.seen.push_back(plat::frame_log_line(plat::pc().machine.video, run_));
    HeadlessHost::frame_shown();
  }
  void idle() override {
    ++played_.wait_ticks;
    HeadlessHost::idle();
  }
  bool frame_seen() override { return plat::drawn_for(run_, towards_); }

 private:
  const plat::RunState& run_;
  Played& played_;
  std::optional<Place> towards_;
};

app::Options options(const std::string& scene, int fps) {
  app::Options o;
  o.scene = scene;
  o.fps = fps;
  o.seeded = true;
  o.seed = 7;
  return o;
}

Played play(const app::Options& o, bool audio, plat::OplCore core = plat::OplCore::nuked,
            std::optional<Place> towards = std::nullopt, const std::vector<plat::ScriptedKey>& keys = {}) {
  Played played;
  plat::Pc& pc = plat::pc();
  pc.reset();
  for (const plat::ScriptedKey& key : keys) pc.run.add_key(key);
  demo::reset_state();
  demo::runopts.picture = o.scene == "all" || o.scene == "picture";
  demo::runopts.object = o.scene == "all" || o.scene == "object";
  demo::runopts.seeded = true;
  demo::runopts.seed = o.seed;
  pc.machine.opl.add_listener([&played](const plat::OplWrite& w) { played.writes.push_back(w); });
  std::unique_ptr<plat::AudioEngine> engine;
  if (audio) {
    engine = std::make_unique<plat::AudioEngine>(core, o.waveforms, pc.machine.timer);
    engine->set_sink([&played](const int16_t* f, std::size_t n) {
      played.samples.insert(played.samples.end(), f, f + n * plat::AudioEngine::kChannels);
    });
    engine->listen(pc.machine.opl);
    engine->drive_from_timer();
  }
  CountingHost host(o.fps, pc.machine.timer, pc.run, played, towards);
  pc.host = &host;
  demo::main();
  played.credits = pc.machine.text;
  if (engine != nullptr) engine->finish();
  pc.host = nullptr;
  engine.reset();
  pc.reset();
  return played;
}

std::vector<int16_t> track_samples(const app::Options& o, plat::OplCore core) {
  const plat::Timeline t = app::whole_run_timeline(o);
  plat::Track track(core, o.waveforms, app::whole_run_writes({}, t, plat::pc()));
  while (track.render_some(100000)) {
  }
  return {track.at(0), track.at(track.rendered())};
}

bool same_writes(const std::vector<plat::OplWrite>& a, const std::vector<plat::OplWrite>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].tick != b[i].tick || a[i].since_install != b[i].since_install || a[i].reg != b[i].reg ||
        a[i].val != b[i].val)
      return false;
  }
  return true;
}

}  // namespace

// The places, the wait and every chip write, as the run makes them, for each choice of scenes and
// frame rates that move the song's start and the wait against the ticks.
TEST(WholeRunAhead, TimelineAndChipWritesAreTheRunsOwn) {
  for (const std::string scene : {"all", "picture", "object", "none"}) {
    for (const int fps : {35, 24, 50, 70}) {
      SCOPED_TRACE(scene + " at " + std::to_string(fps));
      const app::Options o = options(scene, fps);
      Played played = play(o, /*audio=*/false);
      const plat::Timeline t = app::whole_run_timeline(o);
      EXPECT_EQ(t.shape().picture_frames, played.frames[plat::kStagePicture]);
      EXPECT_EQ(t.shape().object_frames, played.frames[plat::kStageObject]);
      EXPECT_EQ(t.shape().wait_ticks, played.wait_ticks);
      EXPECT_TRUE(same_writes(app::whole_run_writes({}, t, plat::pc()), played.writes));
    }
  }
}

// A run played unseen towards the credits draws nothing on the way and keeps its course: to their
// first tick or a later one, with or without Escape in the picture scene (which starts the song
// early), the same frames, wait, chip writes and credits. On the way to a place in the object scene
// every frame is drawn, the picture scene's too: its melt's heat, left in the fire's hidden margin,
// shows in the object scene's first frames.
TEST(WholeRunAhead, FramesUnseenOnTheWayKeepTheRunsCourse) {
  const std::vector<plat::ScriptedKey> escape = {{plat::kStagePicture, 50, 1}, {plat::kStageObject, 0, 0x81}};
  for (const std::vector<plat::ScriptedKey>& keys : {std::vector<plat::ScriptedKey>{}, escape}) {
    SCOPED_TRACE(keys.empty() ? "without keys" : "with Escape in the picture scene");
    const app::Options o = options("all", 35);
    const Played whole = play(o, /*audio=*/false, plat::OplCore::nuked, std::nullopt, keys);
    for (const Place towards : {Place{Stage::wait, 0}, Place{Stage::wait, 40}}) {
      const Played unseen = play(o, /*audio=*/false, plat::OplCore::nuked, towards, keys);
      EXPECT_TRUE(unseen.seen.empty());
      EXPECT_EQ(unseen.frames, whole.frames);
      EXPECT_EQ(unseen.wait_ticks, whole.wait_ticks);
      EXPECT_TRUE(same_writes(unseen.writes, whole.writes));
      EXPECT_TRUE(unseen.credits == whole.credits);
    }
    const Played object = play(o, /*audio=*/false, plat::OplCore::nuked, Place{Stage::object, 1500}, keys);
    EXPECT_EQ(object.seen, whole.seen);
  }
}

// The track, rendered from those writes alone, is the run's audio sample for sample: the default
// run, and one whose song starts at once at another frame rate on another core.
TEST(WholeRunAhead, TrackIsTheRunsAudio) {
  const app::Options all = options("all", 35);
  const std::vector<int16_t> whole = track_samples(all, plat::OplCore::nuked);
  const audiocheck::Rendered run = audiocheck::render_run(plat::OplCore::nuked);
  ASSERT_EQ(whole.size(), run.samples.size());
  EXPECT_TRUE(whole == run.samples);

  const app::Options object = options("object", 50);
  const Played played = play(object, /*audio=*/true, plat::OplCore::woody);
  const std::vector<int16_t> track = track_samples(object, plat::OplCore::woody);
  ASSERT_EQ(track.size(), played.samples.size());
  EXPECT_TRUE(track == played.samples);
}

TEST(Timeline, PlacesAndTheirMoments) {
  const plat::Timeline t({35, 315, 2340, 150});
  EXPECT_EQ(t.first(), (Place{Stage::picture, 0}));
  EXPECT_EQ(t.last(), (Place{Stage::wait, 150}));
  EXPECT_EQ(t.after({Stage::picture, 314}), (Place{Stage::object, 0}));
  EXPECT_EQ(t.after({Stage::object, 2339}), (Place{Stage::wait, 0}));
  EXPECT_EQ(t.before({Stage::object, 0}), (Place{Stage::picture, 314}));
  EXPECT_EQ(t.before({Stage::wait, 0}), (Place{Stage::object, 2339}));
  EXPECT_FALSE(t.before(t.first()));
  EXPECT_FALSE(t.after(t.last()));
  EXPECT_FALSE(t.contains({Stage::object, 2340}));
  // 9 s: the object scene's first frame; its sample at 44100 Hz.
  EXPECT_DOUBLE_EQ(t.seconds({Stage::object, 0}), 9.0);
  EXPECT_EQ(t.sample(t.units({Stage::object, 0}), 44100), 9u * 44100);
  EXPECT_EQ(t.sample(t.units({Stage::picture, 1}), 44100), 1260u);
  EXPECT_EQ(t.at_units(t.units({Stage::object, 1000})), (Place{Stage::object, 1000}));
  EXPECT_EQ(t.moved({Stage::object, 1000}, 5.0), (Place{Stage::object, 1175}));
  EXPECT_EQ(t.moved({Stage::picture, 10}, -5.0), t.first());
  EXPECT_EQ(t.moved({Stage::object, 2300}, 1000.0), t.last());
  // The wait: its start is the end of the last frame; place n is its tick n.
  const uint64_t start = t.wait_start_tick();
  EXPECT_EQ(start, plat::Timeline::ticks_by_frames(2655, 35));
  EXPECT_EQ(t.units({Stage::wait, 0}), t.end_units({Stage::object, 2339}));
  EXPECT_EQ(t.at_units(t.units({Stage::wait, 7})), (Place{Stage::wait, 7}));
  EXPECT_EQ(t.sample(t.units({Stage::wait, 7}), 44100), plat::AudioEngine::tick_position(start + 7, 44100));
  EXPECT_EQ(t.at_units(t.end_units({Stage::wait, 0}) - 1), (Place{Stage::wait, 0}));
  // A run of the wait alone.
  const plat::Timeline w({35, 0, 0, 4});
  EXPECT_EQ(w.first(), (Place{Stage::wait, 0}));
  EXPECT_EQ(w.units(w.first()), 0u);
}
