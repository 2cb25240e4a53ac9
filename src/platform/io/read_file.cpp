// read_file: open and read with every wait cut short by a stop request.
#include "read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "../common/stop.h"

namespace plat {

namespace {

// A call interrupted by a signal is tried again unless the signal asked the run to stop.
bool retry(ssize_t result) { return result < 0 && errno == EINTR && !stop_requested(); }

}  // namespace

bool read_file_head(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes, bool& open_failed) {
  bytes.assign(limit, 0);
  open_failed = false;
  // "-" is standard input, read where it stands and left open.
  const bool standard_input = path == "-";
  int fd = standard_input ? STDIN_FILENO : -1;
  while (fd < 0) {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (!retry(fd)) break;
  }
  if (fd < 0) {
    open_failed = true;
    bytes.clear();
    return false;
  }
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
    if (n == 0) break;
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (retry(n)) continue;
    const int err = errno;
    if (!standard_input) ::close(fd);
    bytes.clear();
    errno = err;
    return false;
  }
  if (!standard_input) ::close(fd);
  bytes.resize(got);
  return true;
}

}  // namespace plat
