// fuzz_support: the quiet machine the fuzz targets run on, an input file on tmpfs, and the check that fails a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/common/pc.h"

// Marks a checking loop that the fuzzer should not trace: its comparisons would cost a callback
// each and steer the search towards the checks instead of the code under test.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

namespace fuzzing {

// A backend that shows nothing and lets one tick pass per idle, like the test fake.
class QuietHost : public plat::Host {
 public:
  void frame_shown() override {}
  void idle() override { plat::pc().machine.timer.tick(); }
  uint32_t calendar_time() override { return 0x12345678; }
};

// Resets the emulated PC once per process, attaches the quiet host and swallows standard output.
void attach_machine();

// One anonymous file in memory (tmpfs), rewritten for every input and opened by name.
class InputFile {
 public:
  InputFile();
  // Replaces the file's contents with the input.
  void write(const uint8_t* data, std::size_t size);
  const char* name() const { return name_.c_str(); }

 private:
  int fd_ = -1;
  std::string name_;
};

// Reports what went wrong and aborts, which libFuzzer records as a crash with its reproducer.
[[noreturn]] void fail(const char* target, const std::string& what);

inline void check(bool ok, const char* target, const std::string& what) {
  if (!ok) fail(target, what);
}

}  // namespace fuzzing
