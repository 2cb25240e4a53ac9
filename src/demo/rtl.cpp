// rtl: the generator's state and its reset.
#include "rtl.h"

namespace demo {

uint32_t rand_state = kRandStart;

void reset_rtl() { rand_state = kRandStart; }

}  // namespace demo
