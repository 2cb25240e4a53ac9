// std_streams: /dev/null on closed standard descriptors, SIGPIPE ignored, the terminal's abilities from the
// environment.
#include "std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "waits.h"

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

namespace {

int g_stdout_error = 0;  // the first failed write to standard output

void note_stdout_error(int err) {
  if (g_stdout_error == 0) g_stdout_error = err != 0 ? err : EIO;
}

}  // namespace

bool print(const std::string& text) {
  errno = 0;
  // Straight to the descriptor, after anything stdio holds: a reader that stalls holds the
  // program only until a stop signal.
  if (std::fflush(stdout) == 0 && write_all(STDOUT_FILENO, text.data(), text.size())) return true;
  note_stdout_error(errno);
  return false;
}

bool finish_standard_output() {
  errno = 0;
  if (std::fflush(stdout) != 0) note_stdout_error(errno);
  if (std::ferror(stdout) != 0) note_stdout_error(EIO);
  const int err = g_stdout_error;
  g_stdout_error = 0;
  std::clearerr(stdout);
  errno = err;
  return err == 0;
}

bool closed_at_start(int fd) { return fd >= STDIN_FILENO && fd <= STDERR_FILENO && g_closed[fd]; }

bool capable_terminal(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) != 0 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool colour_terminal(int fd) {
  const char* no_colour = std::getenv("NO_COLOR");
  return capable_terminal(fd) && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace plat
