// run_state: the stage and frame of a run, and the scripted keys they make fall due.
#include "run_state.h"

#include "../platform.h"

namespace plat {

bool is_stage_name(const std::string& name) {
  return name == kStagePicture || name == kStageObject || name == kStageWait;
}

void RunState::begin(const char* stage, uint64_t tick) {
  stage_ = stage;
  frame_ = 0;
  // Stored before the frame 0 keys are set; from here on wait_ticked(), which may run on another
  // thread, stops returning early.
  if (stage_ == kStageWait) wait_start_tick_.store(static_cast<int64_t>(tick));
  // Keys for frame 0 have to fall due here, since frame_presented() counts up before it looks and
  // so starts at 1.
  reached(0);
}

void RunState::frame_presented() {
  ++frame_;
  reached(frame_);
}

void RunState::wait_ticked(uint64_t tick) {
  const int64_t start = wait_start_tick_.load();
  if (start < 0) return;
  // With the wait begun at tick 500, tick 540 sets the keys scripted at 40.
  const auto at = static_cast<uint32_t>(tick - static_cast<uint64_t>(start));
  for (const ScriptedKey& key : script_)
    if (key.stage == kStageWait && key.at == at) keyboard_.set(key.code);
}

void RunState::reached(uint32_t at) {
  for (const ScriptedKey& key : script_)
    if (key.stage == stage_ && key.at == at) keyboard_.set(key.code);
}

void RunState::restart() {
  stage_.clear();
  frame_ = 0;
  wait_start_tick_.store(-1);
}

void RunState::reset() {
  script_.clear();
  restart();
}

}  // namespace plat
