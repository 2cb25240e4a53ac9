// fault_injection: a test-only environment hook that makes one allocation of the run fail.
#pragma once

#include "../platform/machine/memory.h"

namespace app {

// FLAMECUBE_FAIL_ALLOC=N makes the N-th allocation of the run (1-based) fail, as the tests of
// the out-of-memory exits need it from outside the process; it goes to `memory`. Call after the
// machine's reset. Not documented for users: a value that is not a whole number from 1 up is ignored.
void inject_faults(plat::Memory& memory);

}  // namespace app
