// pc: the emulated PC behind the platform boundary: video, keyboard, timer, OPL bus, memory, console.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "../platform.h"
#include "textscreen.h"

namespace plat {

// Thrown by exit_process; the program's entry catches it and leaves with the status.
struct Exit {
  int status;
};

// VGA: the mode, the 64 KiB frame memory window and the colour registers (6 bits each).
class Video {
 public:
  void set_mode(uint8_t mode);
  uint8_t mode() const { return mode_; }
  uint8_t* memory() { return vram_.data(); }
  const uint8_t* memory() const { return vram_.data(); }
  void port_write(uint16_t port, uint8_t value);
  // 256 entries of red, green, blue, each 0 to 63, in index order.
  const std::array<uint8_t, 768>& palette() const { return dac_; }
  void reset();

 private:
  std::array<uint8_t, 65536> vram_{};
  std::array<uint8_t, 768> dac_{};
  uint8_t mode_ = 0x03;
  uint8_t write_index_ = 0;
  uint8_t component_ = 0;
};

// A scripted key: from the start of frame `at` of `stage` (ticks of the final wait for "wait"), the port reads `code`.
struct ScriptedKey {
  std::string stage;
  uint32_t at = 0;
  uint8_t code = 0;
};

// The keyboard controller's data port. Key events are queued, so that every code the keyboard sends
// is what the port reads for at least one read by the demo, in order, however quickly keys go down
// and up again (or while the run is paused). Reads come from the main flow; live keys from the
// window's events (main flow); scripted keys of the final wait from the ticking thread.
class Keyboard {
 public:
  static constexpr std::size_t kQueued = 64;  // codes not yet read beyond this are dropped

  // What the port shows now, without reading it.
  uint8_t port() const;
  // The demo's read: once the code shown has been read, the next code that came is shown.
  uint8_t read();
  // A code from the keyboard, after those not yet read.
  void key_event(uint8_t code);
  // The port reads `code` from now on, whatever came before it (a scripted key).
  void set(uint8_t code);
  void add_script(const ScriptedKey& key) { script_.push_back(key); }
  // Keys not yet read go; the port reads 0 (a new run). The script stays.
  void clear_keys();
  // A frame (or a wait tick) of a stage starts: scripted keys that fall due take effect.
  void reached(const std::string& stage, uint32_t at);
  void reset();

 private:
  mutable std::mutex lock_;
  std::deque<uint8_t> queued_;
  uint8_t port_ = 0;
  bool read_ = true;  // the code shown has been read at least once (or needs no read)
  std::vector<ScriptedKey> script_;
};

// The timer interrupt: vector 8 and the tick source's dispatch. A tick runs under the lock, so
// replacing the vector waits for any tick in progress.
class Timer {
 public:
  Handler vector() const { return vector_.load(); }
  void set_vector(Handler handler);
  bool installed() const { return vector_.load() != &system_clock; }
  void tick();  // one tick of the standard rate, from whatever drives the clock
  // While paused (the player's P) ticks are ignored: the song's clock stands still.
  void set_paused(bool paused) { paused_.store(paused); }
  uint64_t ticks() const { return ticks_.load(); }
  // Ticks since a program handler was installed; frozen at its removal.
  uint32_t ticks_since_install() const { return since_install_.load(); }
  std::mutex& lock() { return lock_; }
  // Runs before each tick's handler (for example to render audio up to the tick's moment).
  std::function<void(uint64_t tick)> before_tick;
  void reset();
  static void system_clock();  // the handler found in vector 8: the system's clock

 private:
  std::atomic<Handler> vector_{&system_clock};
  std::atomic<uint64_t> ticks_{0};
  std::atomic<uint32_t> since_install_{0};
  std::atomic<bool> paused_{false};
  std::mutex lock_;
};

constexpr uint64_t kPitHz = 1193182;     // the timer's input clock
constexpr uint64_t kPitDivisor = 65536;  // the standard rate: 1193182 / 65536 ticks per second

// One register write as the chip sees it, with the moment it happened.
struct OplWrite {
  uint64_t tick;           // ticks since the program started
  uint32_t since_install;  // ticks since the timer handler was installed (0 before)
  uint8_t reg;
  uint8_t val;
};

// What stands behind the OPL ports: the address latch and the listeners of each register write.
class OplBus {
 public:
  void port_write(uint16_t port, uint8_t value);
  uint8_t status() const { return 0; }
  // Called for every register write, in order (emulator, logs, captures).
  void add_listener(std::function<void(const OplWrite&)> listener) { listeners_.push_back(std::move(listener)); }
  uint64_t writes() const { return writes_; }
  void reset();

 private:
  uint8_t address_ = 0;
  uint64_t writes_ = 0;
  std::vector<std::function<void(const OplWrite&)>> listeners_;
};

// Memory blocks from the run-time library, with one allocation made to fail on request.
class Memory {
 public:
  void* alloc(std::size_t bytes);
  void free(void* block);
  void fail_allocation(int n) { fail_at_ = n; }  // the n-th allocation (1-based) fails; 0 none
  int allocations() const { return count_; }
  int live() const { return live_; }
  void reset();

 private:
  int fail_at_ = 0;
  int count_ = 0;
  int live_ = 0;
};

// The backend: how frames are shown, how time passes, what the final wait yields to.
class Host {
 public:
  virtual ~Host() = default;
  virtual void frame_shown() = 0;  // a finished frame is in the frame memory
  virtual void idle() = 0;         // the final wait polls again
  virtual void mode_set(uint8_t /*mode*/) {}
  virtual uint32_t calendar_time();
};

struct Pc {
  Video video;
  Keyboard keyboard;
  Timer timer;
  OplBus opl;
  Memory memory;
  TextScreen text;
  Host* host = nullptr;
  std::string stage;                              // "", "picture", "object" or "wait"
  uint32_t frame = 0;                             // frames presented in the current stage
  std::atomic<int64_t> wait_start_tick{-1};       // tick at which the final wait began, -1 before
  std::function<void(const Pc&)> on_frame;        // every presented frame (frame logs, captures)
  std::function<void(const char*)> stdout_sink;   // default: the process's standard output
  std::function<void(const std::string&)> trace;  // records boundary calls (test fakes)
  std::function<void(bool write, uint16_t port, uint8_t value)> port_trace;  // every port access (tests)
  void reset();
  // A new run of the program on the same machine: the screen, the console, the run's state and the
  // keys not yet read go; the clock, the chip's listeners, the hooks and the scripted keys stay.
  void restart();
};

Pc& pc();

}  // namespace plat
