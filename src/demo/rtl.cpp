// rtl: the generator's state.
#include "rtl.h"

namespace demo {

uint32_t rand_state = 1;

}  // namespace demo
