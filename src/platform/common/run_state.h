// run_state: where a run is: the stage, its frame, the moment the final wait began, the scripted keys.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "../machine/keyboard.h"

namespace plat {

// A scripted key: from the start of frame `at` of `stage` (ticks of the final wait for
// kStageWait), the keyboard port reads `code`.
struct ScriptedKey {
  std::string stage;
  uint32_t at = 0;
  uint8_t code = 0;
};

// true for the stages a scripted key can name (kStagePicture, kStageObject, kStageWait).
bool is_stage_name(const std::string& name);

// Threads: begin() and frame_presented() come from the main flow (mark, frame_shown), as do
// stage() and frame(); wait_ticked() from the ticking thread (the audio callback's in a window
// run). The script is set before the run starts and only read after.
class RunState {
 public:
  // Scripted keys go to `keyboard` when they fall due.
  explicit RunState(Keyboard& keyboard) : keyboard_(keyboard) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  void add_key(const ScriptedKey& key) { script_.push_back(key); }
  // A stage begins at frame 0, at timer tick `tick` (kept for the final wait).
  void begin(const char* stage, uint64_t tick);
  // A frame of the stage has been presented: the next one starts.
  void frame_presented();
  // Tick `tick` of the timer has run: in the final wait, the keys of its tick count fall due.
  void wait_ticked(uint64_t tick);

  const std::string& stage() const { return stage_; }                  // "" before the first, or a kStage... name
  uint32_t frame() const { return frame_; }                            // frames presented in the current stage
  int64_t wait_start_tick() const { return wait_start_tick_.load(); }  // -1 before the final wait
  // No stage, the script kept (a run played again from its start).
  void restart();
  // No stage, no script.
  void reset();

 private:
  void reached(uint32_t at);

  Keyboard& keyboard_;
  std::vector<ScriptedKey> script_;
  std::string stage_;
  uint32_t frame_ = 0;
  std::atomic<int64_t> wait_start_tick_{-1};
};

}  // namespace plat
