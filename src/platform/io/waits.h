// waits: the blocking calls of a run's files (a FIFO's open, a stalled pipe's write, a slow input's read), each ended
// by a stop whenever it lands.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace plat {

// Writes all `size` bytes to `fd`. A pipe, FIFO, terminal or device that stalls holds the run only
// until a stop that abandons the run: false with errno EINTR then (a write that need not wait is
// still made). false with errno set on a failed write.
bool write_all(int fd, const void* data, std::size_t size);

// Around a blocking call on a stream that may stall (a FIFO, pipe or device written through stdio:
// a write, a flush, a close), so that a stop ends it: begin_stoppable_call() before, and
// end_stoppable_call() after; calls nest. On Windows a stop cancels such a call once it has waited a
// few milliseconds; on POSIX the stream itself waits through write_all() (open_waiting_stream()),
// and these do nothing.
void begin_stoppable_call();
void end_stoppable_call();
// The same for a scope. `needed`: false for a call that cannot stall.
class StopWait {
 public:
  explicit StopWait(bool needed = true) : needed_(needed) {
    if (needed_) begin_stoppable_call();
  }
  ~StopWait() {
    if (needed_) end_stoppable_call();
  }
  StopWait(const StopWait&) = delete;
  StopWait& operator=(const StopWait&) = delete;

 private:
  bool needed_;
};

// POSIX (the Windows side waits in its own read_file.cpp and atomic_file.cpp, through StopWait).

// Waits until `fd` is ready for `events` (poll's POLLIN, POLLOUT). false with errno EINTR when a
// stop that abandons the run was requested, before the call or during it, and `fd` is not ready.
bool wait_ready(int fd, short events);

// Opens a FIFO or device for writing. A FIFO without a reader is tried again every few
// milliseconds until one comes or a stop signal does (then -1 with errno EINTR). The descriptor is
// blocking; `flags` are added to O_WRONLY.
int open_for_writing(const std::string& path, int flags);

// Opens `path` for reading without waiting for a FIFO's writer: read_ready() waits instead.
int open_for_reading(const std::string& path, int flags);
// Reads what is there once `fd` has something (or its end): the read's result, -1 with errno
// EINTR after a stop signal.
long read_ready(int fd, void* data, std::size_t size);

// A stream over `fd` (a pipe, FIFO, terminal or device) whose writes go through write_all();
// nullptr (errno set) when none can be made. Closing it closes `fd`.
FILE* open_waiting_stream(int fd);

}  // namespace plat
