// fault_injection: reads the test-only fault request from the environment into the emulated PC.
#include "fault_injection.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace app {

void inject_faults(plat::Memory& memory) {
  const char* value = std::getenv("FLAMECUBE_FAIL_ALLOC");
  if (value == nullptr || *value == '\0') return;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1 || n > INT_MAX) return;
  memory.fail_allocation(static_cast<int>(n));
}

}  // namespace app
