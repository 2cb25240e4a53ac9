// std_streams: the standard descriptors at start-up, standard output's completion, and what the terminal can show.
#pragma once

#include <string>
#include <vector>

namespace plat {

// At start-up, before anything else opens a file: any of descriptors 0, 1 and 2 that is closed
// gets /dev/null, so no output file can take its number and receive the credits or the messages;
// and SIGPIPE is ignored, so a reader that goes away is a write error (EPIPE) of that stream only.
void prepare_standard_streams();

// Whether descriptor `fd` (0, 1 or 2) was closed when the program started: it holds /dev/null now
// (on Windows: it had no usable handle and no console to take its place, and holds NUL).
bool closed_at_start(int fd);

// The command line's arguments, the program's name first, in UTF-8 (Windows gives them in UTF-16).
std::vector<std::string> program_arguments(int argc, char** argv);

// Writes `text` to standard output; false (errno set) when it could not. The first failure is
// kept for finish_standard_output().
bool print(const std::string& text);
// Flushes standard output; false with errno set (the first failure's) when anything written to
// it was lost.
bool finish_standard_output();

// A terminal that understands cursor controls (not TERM=dumb, not unset).
bool capable_terminal(int fd);
// One that should also get colours: a capable terminal, and NO_COLOR not set.
bool colour_terminal(int fd);

}  // namespace plat
