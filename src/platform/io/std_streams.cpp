// std_streams: standard output's writes and completion, the first failure kept.
#include "std_streams.h"

#include <cerrno>
#include <cstdio>

#include "files.h"
#include "waits.h"

namespace plat {

namespace {

int g_stdout_error = 0;  // the first failed write to standard output

void note_stdout_error(int err) {
  if (g_stdout_error == 0) g_stdout_error = err != 0 ? write_error(err) : EIO;
}

}  // namespace

bool print(const std::string& text) {
  errno = 0;
  // Straight to the descriptor, after anything stdio holds: a reader that stalls holds the
  // program only until a stop signal.
  if (std::fflush(stdout) == 0 && write_all(::fileno(stdout), text.data(), text.size())) return true;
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

}  // namespace plat
