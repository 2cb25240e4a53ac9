// say: the program's one line on standard error, "flamecube: ...", for errors and notices.
#pragma once

#include <string>

namespace plat {

// Writes "flamecube: <line>" and a newline to stderr.
void say(const std::string& line);

}  // namespace plat
