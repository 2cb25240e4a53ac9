// waits: the Windows side: a blocking call on a pipe, the console or a device is made as it is, and a stop cancels it
// once it has waited (common/windows/stop_signals.cpp), since such handles have nothing to poll.
#include "../waits.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "../../common/stop.h"
#include "../../common/windows/console_events.h"
#include "../files.h"

namespace plat {

void begin_stoppable_call() { win::enter_stoppable_call(); }

void end_stoppable_call() { win::leave_stoppable_call(); }

bool write_all(int fd, const void* data, std::size_t size) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  // A file on a disk never stalls; a pipe, the console or a device may.
  const StopWait wait(GetFileType(h) != FILE_TYPE_DISK);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD done = 0;
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!WriteFile(h, bytes, part, &done, nullptr)) {
      const DWORD code = GetLastError();
      errno = stop_abandons() && code == ERROR_OPERATION_ABORTED ? EINTR : write_error(EIO);
      return false;
    }
    if (done == 0) {
      errno = EIO;
      return false;
    }
    bytes += done;
    size -= done;
  }
  return true;
}

}  // namespace plat
