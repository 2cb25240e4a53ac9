// flashrun: a whole headless run of the demo measured by the flash meter.
#pragma once

#include <cstdint>

#include "flashes.h"

namespace flashcheck {

// Every graphics frame of the run with `seed`, at the standard 35 fps.
Report measure_run(uint16_t seed);

}  // namespace flashcheck
