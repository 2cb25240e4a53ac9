// terminal: the POSIX side of the standard descriptors: /dev/null on closed ones, SIGPIPE ignored, the
// terminal's abilities from the environment.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "std_streams.h"

namespace plat {

namespace {

bool g_closed[3] = {false, false, false};  // which of 0, 1 and 2 the program started with closed

}  // namespace

void prepare_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    g_closed[fd] = true;
    // The lowest free number is `fd` itself, the ones below being open by now.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}

bool closed_at_start(int fd) { return fd >= STDIN_FILENO && fd <= STDERR_FILENO && g_closed[fd]; }

std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

bool capable_terminal(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) != 0 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool colour_terminal(int fd) {
  const char* no_colour = std::getenv("NO_COLOR");
  return capable_terminal(fd) && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace plat
