// fuzz_support: machine set-up, the in-memory input file and failure reports.
#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

void attach_machine() {
  static QuietHost host;
  plat::Pc& m = plat::pc();
  m.reset();
  m.host = &host;
  m.hooks.stdout_sink = [](const char*) {};
}

InputFile::InputFile() {
  // memfd lives on the kernel's tmpfs: nothing is left behind when a crash ends the process.
  fd_ = memfd_create("flamecube-fuzz-input", 0);
  if (fd_ < 0) {
    std::perror("flamecube-fuzz: memfd_create");
    std::abort();
  }
  name_ = "/proc/self/fd/" + std::to_string(fd_);
}

void InputFile::write(const uint8_t* data, std::size_t size) {
  if (ftruncate(fd_, 0) != 0) fail("input", "cannot truncate the input file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) fail("input", "cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
}

void fail(const char* target, const std::string& what) {
  // Through the sanitizer's report channel, which stays open when libFuzzer silences stderr.
  const std::string line = std::string(target) + ": " + what;
  __sanitizer_report_error_summary(line.c_str());
  std::abort();
}

}  // namespace fuzzing
