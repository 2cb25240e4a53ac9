// waits: the POSIX side: poll() on the descriptor and on the stop request's self-pipe, so no stop signal can land
// unseen between a check and a wait.
#include "waits.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "../common/stop.h"
#include "../common/stop_waits.h"

namespace plat {

namespace {

// How often a FIFO's open is tried again while it has no reader.
constexpr int kReaderPollMilliseconds = 5;

// Waits for `fd` (or, with fd -1, for `timeout_ms` alone) and for the stop request together.
// 1 ready, 0 timed out, -1 with errno EINTR once the run is abandoned and `fd` is not ready: what
// need not wait (the credits to a terminal after Ctrl+C) is still done.
int wait_with_stop(int fd, short events, int timeout_ms) {
  for (;;) {
    // The self-pipe stays readable from the stop on; without it (no handlers yet) the flag is looked at
    // between polls of at most kReaderPollMilliseconds.
    const int wake = stop_descriptor();
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    const int n = ::poll(fds, 2, wake < 0 && timeout_ms < 0 ? kReaderPollMilliseconds : timeout_ms);
    if (n < 0 && errno == EINTR) continue;  // the handler has run: the loop looks again
    if (n < 0) return -1;
    if (fds[0].revents != 0) return 1;
    if ((fds[1].revents & POLLIN) != 0 || stop_abandons()) break;
    if (n == 0 && timeout_ms >= 0) return 0;
  }
  errno = EINTR;
  return -1;
}

// What a descriptor is, for how much may be written at once without blocking.
enum class Kind { regular, fifo, other };

Kind kind_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Kind::other;
  return S_ISREG(st.st_mode) ? Kind::regular : S_ISFIFO(st.st_mode) ? Kind::fifo : Kind::other;
}

// What a waiting stream holds: its descriptor.
struct Stream {
  int fd;
};

ssize_t stream_write(void* cookie, const char* data, std::size_t size) {
  const int fd = static_cast<Stream*>(cookie)->fd;
  return write_all(fd, data, size) ? static_cast<ssize_t>(size) : 0;  // 0: the stream's error
}

int stream_close(void* cookie) {
  const std::unique_ptr<Stream> stream(static_cast<Stream*>(cookie));
  return ::close(stream->fd);
}

}  // namespace

// The waiting stream's own polls do the work.
void begin_stoppable_call() {}
void end_stoppable_call() {}

bool wait_ready(int fd, short events) { return wait_with_stop(fd, events, -1) > 0; }

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  // A regular file never stalls. A pipe or FIFO that poll calls writable takes PIPE_BUF bytes
  // without blocking; a terminal, device or socket only one for sure. So they get PIPE_BUF at a time
  // (a write that stalls part way is cut short by the signal), and after a stop one byte at a time:
  // no signal would end a write that blocked then.
  const Kind kind = kind_of(fd);
  while (size > 0) {
    if (kind != Kind::regular && !wait_ready(fd, POLLOUT)) return false;
    std::size_t part = size;
    if (kind != Kind::regular)
      part = std::min<std::size_t>(size, kind == Kind::fifo || !stop_abandons() ? PIPE_BUF : 1);
    const ssize_t n = ::write(fd, bytes, part);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;  // the next wait looks at the stop
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int open_for_writing(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | flags);
    if (fd >= 0) {
      const int now = ::fcntl(fd, F_GETFL);
      if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
      return fd;
    }
    struct stat st {};
    // ENXIO: a FIFO that has no reader yet (for a device, one that is not there).
    if (errno != ENXIO || ::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
    if (wait_with_stop(-1, 0, kReaderPollMilliseconds) < 0) return -1;
  }
}

int open_for_reading(const std::string& path, int flags) {
  // A FIFO opened without waiting; poll then waits for a writer's first bytes or its end.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | flags);
}

long read_ready(int fd, void* data, std::size_t size) {
  for (;;) {
    if (!wait_ready(fd, POLLIN)) return -1;
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    return n;
  }
}

FILE* open_waiting_stream(int fd) {
  const cookie_io_functions_t io = {nullptr, &stream_write, nullptr, &stream_close};
  auto stream = std::make_unique<Stream>(Stream{fd});
  FILE* file = ::fopencookie(stream.get(), "wb", io);
  if (file != nullptr) static_cast<void>(stream.release());  // the stream's close frees it
  return file;
}

}  // namespace plat
