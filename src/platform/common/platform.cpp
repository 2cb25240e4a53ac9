// platform: the boundary's procedures, each handed to the emulated PC's service or to the backend.
#include <cstdio>
#include <ctime>

#include "pc.h"

namespace plat {

namespace {

void note(const std::string& what) {
  if (pc().hooks.trace) pc().hooks.trace(what);
}

}  // namespace

// Built on the first call and the same object from then on.
Pc& pc() {
  static Pc the_pc;
  return the_pc;
}

uint32_t Host::calendar_time() { return static_cast<uint32_t>(std::time(nullptr)); }

// The machine changes mode before the backend is told, so mode_set finds the new mode in place.
// The trace knows two texts: whatever is not kModeGraphics is logged as "mode 3".
void set_video_mode(uint8_t mode) {
  Pc& p = pc();
  note(mode == kModeGraphics ? "mode 13" : "mode 3");
  p.machine.video.set_mode(mode);
  if (mode == kModeText) p.machine.text.clear();
  if (p.host != nullptr) p.host->mode_set(mode);
}

uint8_t* frame_memory() { return pc().machine.video.memory(); }

// The observer hears of the write before it takes effect. The two OPL ports go to the chip and
// every other port to the video hardware.
void outp(uint16_t port, uint8_t value) {
  Pc& p = pc();
  if (p.hooks.port_trace) p.hooks.port_trace(true, port, value);
  if (port == kOplAddressPort || port == kOplDataPort) {
    p.machine.opl.port_write(port, value);
  } else {
    p.machine.video.port_write(port, value);
  }
}

uint8_t inp(uint16_t port) {
  Pc& p = pc();
  uint8_t value = 0xFF;  // nothing else answers
  if (port == kKeyboardPort) value = p.machine.keyboard.read();
  if (port == kOplAddressPort) value = p.machine.opl.status();
  // Traced after the read, so the observer gets the very value the caller will.
  if (p.hooks.port_trace) p.hooks.port_trace(false, port, value);
  return value;
}

// The order matters: place observers, then frame observers, then the backend, and the run is told
// last, so all of them see the run as it stood for this frame.
void frame_shown() {
  Pc& p = pc();
  if (p.hooks.on_place) {
    if (const std::optional<Place::Stage> stage = stage_of(p.run.stage())) p.hooks.on_place({*stage, p.run.frame()});
  }
  if (p.hooks.on_frame) p.hooks.on_frame(p.machine, p.run);
  if (p.host != nullptr) p.host->frame_shown();
  p.run.frame_presented();
}

bool frame_seen() {
  Pc& p = pc();
  return p.host == nullptr || p.host->frame_seen();
}

// The current tick goes in as the stage's start. For the final wait, place 0 is reported here and
// the later ones by the timer callback in Pc's constructor: with a start at tick 500, tick 503 is
// place 3.
void mark(const char* stage) {
  Pc& p = pc();
  note(std::string("mark ") + stage);
  p.run.begin(stage, p.machine.timer.ticks());
  if (p.hooks.on_place && p.run.stage() == kStageWait) p.hooks.on_place({Place::Stage::wait, 0});
}

void idle() {
  Pc& p = pc();
  if (p.host != nullptr) p.host->idle();
}

Handler get_timer_vector() { return pc().machine.timer.vector(); }

void set_timer_vector(Handler handler) {
  note(handler == &Timer::system_clock ? "vector system" : "vector demo");
  pc().machine.timer.set_vector(handler);
}

// A tick already runs under the timer's lock, so a step is whole with respect to the main flow.
void disable_interrupts() {}
void enable_interrupts() {}

void text_color(uint8_t color) {
  note("color " + std::to_string(color));
  pc().machine.text.set_color(color);
}

void text_write(const char* s) {
  note(std::string("write ") + s);
  pc().machine.text.write(s);
}

void text_cursor(uint8_t shape) {
  note("cursor " + std::to_string(shape));
  pc().machine.text.set_cursor_shape(shape);
}

void* mem_alloc(std::size_t bytes) {
  note("alloc " + std::to_string(bytes));
  return pc().machine.memory.alloc(bytes);
}

void mem_free(void* block) {
  // Freeing null leaves no trace line, though the call is still passed on.
  if (block != nullptr) note("free");
  pc().machine.memory.free(block);
}

// A sink replaces the process's output entirely. Without one, the flush pushes the text out at
// once even when stdout is buffered.
void stdout_write(const char* s) {
  Pc& p = pc();
  if (p.hooks.stdout_sink) {
    p.hooks.stdout_sink(s);
    return;
  }
  std::fputs(s, stdout);
  std::fflush(stdout);
}

// Does not return: the exception unwinds the stack, running destructors on the way, up to whoever
// catches Exit.
void exit_process(int status) {
  note("exit " + std::to_string(status));
  throw Exit{status};
}

uint32_t calendar_time() {
  Pc& p = pc();
  return p.host != nullptr ? p.host->calendar_time() : static_cast<uint32_t>(std::time(nullptr));
}

}  // namespace plat
