// platform: the boundary's procedures, each handed to the emulated PC's service or to the backend.
#include <cstdio>
#include <ctime>

#include "pc.h"

namespace plat {

namespace {

void note(const std::string& what) {
  if (pc().trace) pc().trace(what);
}

}  // namespace

Pc& pc() {
  static Pc machine;
  return machine;
}

uint32_t Host::calendar_time() { return static_cast<uint32_t>(std::time(nullptr)); }

void Pc::reset() {
  restart();
  keyboard.reset();
  timer.reset();
  opl.reset();
  memory.reset();
  on_frame = nullptr;
  trace = nullptr;
  port_trace = nullptr;
  stdout_sink = nullptr;
}

void Pc::restart() {
  video.reset();
  keyboard.clear_keys();
  timer.set_paused(false);
  text.clear();
  text.set_cursor_shape(2);
  stage.clear();
  frame = 0;
  wait_start_tick.store(-1);
}

void set_video_mode(uint8_t mode) {
  Pc& m = pc();
  note(mode == 0x13 ? "mode 13" : "mode 3");
  m.video.set_mode(mode);
  if (mode == 0x03) m.text.clear();
  if (m.host != nullptr) m.host->mode_set(mode);
}

uint8_t* frame_memory() { return pc().video.memory(); }

void outp(uint16_t port, uint8_t value) {
  Pc& m = pc();
  if (m.port_trace) m.port_trace(true, port, value);
  if (port == kOplAddressPort || port == kOplDataPort) {
    m.opl.port_write(port, value);
  } else {
    m.video.port_write(port, value);
  }
}

uint8_t inp(uint16_t port) {
  Pc& m = pc();
  uint8_t value = 0xFF;  // nothing else answers
  if (port == kKeyboardPort) value = m.keyboard.read();
  if (port == kOplAddressPort) value = m.opl.status();
  if (m.port_trace) m.port_trace(false, port, value);
  return value;
}

void frame_shown() {
  Pc& m = pc();
  if (m.on_frame) m.on_frame(m);
  if (m.host != nullptr) m.host->frame_shown();
  ++m.frame;
  m.keyboard.reached(m.stage, m.frame);
}

void mark(const char* stage) {
  Pc& m = pc();
  note(std::string("mark ") + stage);
  m.stage = stage;
  m.frame = 0;
  if (m.stage == "wait") m.wait_start_tick.store(static_cast<int64_t>(m.timer.ticks()));
  m.keyboard.reached(m.stage, 0);
}

void idle() {
  Pc& m = pc();
  if (m.host != nullptr) m.host->idle();
}

Handler get_timer_vector() { return pc().timer.vector(); }

void set_timer_vector(Handler handler) {
  note(handler == &Timer::system_clock ? "vector system" : "vector demo");
  pc().timer.set_vector(handler);
}

// A tick already runs under the timer's lock, so a step is whole with respect to the main flow.
void disable_interrupts() {}
void enable_interrupts() {}

void text_color(uint8_t color) {
  note("color " + std::to_string(color));
  pc().text.set_color(color);
}

void text_write(const char* s) {
  note(std::string("write ") + s);
  pc().text.write(s);
}

void text_cursor(uint8_t shape) {
  note("cursor " + std::to_string(shape));
  pc().text.set_cursor_shape(shape);
}

void* mem_alloc(std::size_t bytes) {
  note("alloc " + std::to_string(bytes));
  return pc().memory.alloc(bytes);
}

void mem_free(void* block) {
  if (block != nullptr) note("free");
  pc().memory.free(block);
}

void stdout_write(const char* s) {
  Pc& m = pc();
  if (m.stdout_sink) {
    m.stdout_sink(s);
    return;
  }
  std::fputs(s, stdout);
  std::fflush(stdout);
}

void exit_process(int status) {
  note("exit " + std::to_string(status));
  throw Exit{status};
}

uint32_t calendar_time() {
  Pc& m = pc();
  return m.host != nullptr ? m.host->calendar_time() : static_cast<uint32_t>(std::time(nullptr));
}

}  // namespace plat
