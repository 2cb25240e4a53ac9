// wide: UTF-8 and UTF-16 through the system's own conversions; Windows error codes as errno values.
#include "wide.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace plat::win {

std::wstring widen(const std::string& utf8) {
  // An empty string returns here because the conversion call treats a length of 0 as an error.
  if (utf8.empty()) return {};
  // The first call has no output buffer and only measures; the second fills a string of exactly
  // that size. As the length is passed explicitly, the count includes no terminator and embedded
  // zero characters are converted like the rest.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string narrow(const std::wstring& utf16) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
  return out;
}

int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    default:
      // The mark keeps such codes apart from real errno values: a sharing violation, code 32,
      // becomes 0x100020.
      return kWindowsError | static_cast<int>(code & 0xFFFF);
  }
}

bool fail() {
  // The last error belongs to the thread and later system calls may overwrite it, so this has to
  // run straight after the failed call.
  errno = errno_of(GetLastError());
  return false;
}

// Takes over the handle in both outcomes: on success closing the descriptor closes it, on failure
// it is closed here, so the caller must not close it again.
int descriptor_of(HANDLE handle, int flags) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

}  // namespace plat::win
