// read_file: on Windows, the song read through its handle; a stop cancels a read that waits (a pipe whose writer
// is slow), as a signal ends it elsewhere.
#include "../read_file.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "../../common/stop.h"
#include "../waits.h"
#include "wide.h"

namespace plat {

bool read_file_head(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes, bool& open_failed) {
  bytes.assign(limit, 0);
  open_failed = false;
  // "-" is standard input, read where it stands and left open.
  const bool standard_input = path == "-";
  if (!standard_input && GetFileAttributesW(win::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES &&
      (GetFileAttributesW(win::widen(path).c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    open_failed = true;
    bytes.clear();
    errno = EISDIR;
    return false;
  }
  HANDLE h = standard_input ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdin)))
                            : CreateFileW(win::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    win::fail();
    open_failed = true;
    bytes.clear();
    return false;
  }
  std::size_t got = 0;
  int err = 0;
  const StopWait wait(GetFileType(h) != FILE_TYPE_DISK);  // a pipe's writer may never come
  while (got < limit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - got, 1u << 20));
    if (ReadFile(h, bytes.data() + got, want, &n, nullptr)) {
      if (n == 0) break;
      got += n;
      continue;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;  // the writer is gone: the end
    err = stop_requested() ? EINTR : win::errno_of(code);
    break;
  }
  if (!standard_input) CloseHandle(h);
  if (err != 0) {
    bytes.clear();
    errno = err;
    return false;
  }
  bytes.resize(got);
  return true;
}

}  // namespace plat
