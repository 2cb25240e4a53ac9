// say: one line on standard error.
#include "say.h"

#include <cstdio>

namespace plat {

void say(const std::string& line) { std::fprintf(stderr, "flamecube: %s\n", line.c_str()); }

}  // namespace plat
