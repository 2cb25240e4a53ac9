// hooks: who watches a run: the presented frames, the standard output, the boundary calls, the ports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "../machine/machine.h"
#include "run_state.h"
#include "timeline.h"

namespace plat {

// Observation only: none of these changes what the demo computes. Each is empty unless set.
struct Hooks {
  // Every presented frame, on the main flow, before the backend shows it (frame logs, captures).
  std::function<void(const Machine&, const RunState&)> on_frame;
  // The run reaches a place: a scene's frame (before its frame observers), the final wait's start
  // (on the main flow), each of the wait's ticks (after its handler, on the ticking thread).
  std::function<void(const Place&)> on_place;
  // Standard output (the out-of-memory message), on the main flow; empty: the process's own.
  std::function<void(const char*)> stdout_sink;
  // The boundary calls as text ("mode 13", "mark picture", "alloc 65536", ...), on the main flow (test fakes).
  std::function<void(const std::string&)> trace;
  // Every port access, on the thread that makes it: the song's chip writes come from the ticking thread.
  std::function<void(bool write, uint16_t port, uint8_t value)> port_trace;

  // Another frame observer, called after those set before it.
  void add_frame_observer(std::function<void(const Machine&, const RunState&)> observer) {
    if (!on_frame) {
      on_frame = std::move(observer);
      return;
    }
    on_frame = [first = std::move(on_frame), second = std::move(observer)](const Machine& m, const RunState& run) {
      first(m, run);
      second(m, run);
    };
  }
};

}  // namespace plat
