// host: the backend behind the boundary: how frames are shown, how time passes, what the final wait yields to.
#pragma once

#include <cstdint>

namespace plat {

// Every call comes from the main flow, inside a boundary procedure the demo called.
class Host {
 public:
  virtual ~Host() = default;
  virtual void frame_shown() = 0;  // a finished frame is in the frame memory
  virtual void idle() = 0;         // the final wait polls again
  virtual void mode_set(uint8_t /*mode*/) {}
  virtual bool frame_seen() { return true; }  // default: every frame is seen
  virtual uint32_t calendar_time();           // default: the system's clock
};

}  // namespace plat
