// scenes: placeholder for the picture scene until it lands.
#include "../scenes.h"

namespace demo {

void part1() {}

}  // namespace demo
