// read_file: open and read with every wait cut short by a stop request.
#include "read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "waits.h"

namespace plat {

bool read_file_head(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes, bool& open_failed) {
  bytes.assign(limit, 0);
  open_failed = false;
  // "-" is standard input, read where it stands and left open.
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : open_for_reading(path, O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    open_failed = true;
    bytes.clear();
    return false;
  }
  std::size_t got = 0;
  while (got < limit) {
    // A FIFO's writer may not have come yet: the wait is here, and a stop signal ends it.
    const long n = read_ready(fd, bytes.data() + got, limit - got);
    if (n == 0) break;
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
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
