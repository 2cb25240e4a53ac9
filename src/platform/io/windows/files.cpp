// files: the Windows side: UTF-8 names through the wide calls, the system's own error messages.
#include "../files.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "wide.h"

namespace plat {

// Gives the rest of the program file operations on UTF-8 names, widening each name for the Win32
// call and narrowing what comes back. Most failures are handed on through errno, which may hold a
// plain C value or a wrapped Windows code, and error_text() words either kind. The descriptor
// calls borrow the handle behind a C descriptor and never close it. GetLastError() and errno are
// both overwritten by later calls, so the code saves them before cleaning up.
std::filesystem::path file_path(const std::string& utf8) { return std::filesystem::path(win::widen(utf8)); }

std::string path_text(const std::filesystem::path& path) { return win::narrow(path.wstring()); }

std::string error_text(int err) {
  if (err < win::kWindowsError) return std::strerror(err);
  wchar_t* text = nullptr;
  // The Windows code travels in the low 16 bits of err, so the mask takes off whatever marks it as
  // one.
  const DWORD code = static_cast<DWORD>(err & 0xFFFF);
  // The system allocates the buffer and stores its address in text, hence the cast and the
  // LocalFree() once copied. Inserts are ignored because no arguments are passed for a message's
  // %1.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 ? std::wstring(text, n) : L"";
  if (text != nullptr) LocalFree(text);
  // One line, as every message of the program is: no trailing full stop or line break.
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "Windows error " + std::to_string(code) : win::narrow(message);
}

int write_error(int err) {
  // Read first, before another call can replace it.
  const DWORD code = GetLastError();
  if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED) return EPIPE;
  // Only a vague errno gives way to the Windows code; a specific one such as ENOSPC is returned
  // unchanged.
  if ((err == EINVAL || err == EIO || err == 0) && code != ERROR_SUCCESS) return win::errno_of(code);
  return err;
}

// CREATE_NEW checks and creates in one step, so an existing name fails, and a link at that name is
// not followed. Success leaves an empty file.
bool create_new_file(const std::string& path) {
  const HANDLE h = CreateFileW(win::widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win::fail();
  CloseHandle(h);
  return true;
}

bool make_folder(const std::string& path) {
  if (CreateDirectoryW(win::widen(path).c_str(), nullptr)) return true;
  // Saved before the attribute query, which may set its own error.
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(win::widen(path).c_str());
  if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return true;
  errno = code == ERROR_ALREADY_EXISTS ? ENOTDIR : win::errno_of(code);
  return false;
}

// Any failure but "not found" counts as taken: a name that access rights hide is reported as in
// use.
bool name_taken(const std::string& path) {
  return GetFileAttributesW(win::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
         (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND);
}

void remove_file(const std::string& path) {
  const int err = errno;
  DeleteFileW(win::widen(path).c_str());
  errno = err;
}

// On Windows a link is a reparse point; a user's own settings are in the user's own profile, so
// whose the file is stays unasked; read-only is the file's attribute.
FoundFile examine_file(const std::string& path, std::size_t limit) {
  FoundFile f;
  const std::wstring wide = win::widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // Denied access, for one, still means that something is there.
    f.exists = code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND;
    f.why = error_text(win::errno_of(code));
    return f;
  }
  f.exists = true;
  // These attributes are the link's own, while the open below follows it to its target.
  f.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  f.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    f.why = "not a regular file";
    return f;
  }
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    f.why = error_text(win::errno_of(GetLastError()));
    return f;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    f.why = "not a regular file";
    return f;
  }
  // Holds at most limit bytes: with a limit of 100, a 30-byte file gives 30 and a 500-byte file
  // its first 100.
  std::string text(limit, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    DWORD n = 0;
    if (!ReadFile(h, text.data() + got, static_cast<DWORD>(text.size() - got), &n, nullptr)) {
      f.why = error_text(win::errno_of(GetLastError()));
      CloseHandle(h);
      return f;
    }
    if (n == 0) break;
    got += n;
  }
  CloseHandle(h);
  text.resize(got);
  f.text = std::move(text);
  // Set only after the whole read succeeded, so text counts only when this is true.
  f.regular = true;
  return f;
}

int64_t descriptor_size(int fd) {
  LARGE_INTEGER size{};
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  if (!GetFileSizeEx(h, &size)) return win::fail() ? 0 : -1;
  return size.QuadPart;
}

// Windows moves a synchronous handle's position on a positioned read too: the position is put back.
int64_t read_at(int fd, void* data, std::size_t size, int64_t offset) {
  const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  // _read() returns an int, so a larger request is capped; callers must expect fewer bytes than
  // asked.
  const int n = _read(fd, data, static_cast<unsigned>(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
  const int err = errno;
  if (_lseeki64(fd, was, SEEK_SET) < 0) return -1;
  errno = err;
  return n;
}

// Reaches only what the handle was given: a stdio stream must be flushed first, as
// AtomicFile::commit() does.
bool sync_descriptor(int fd) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  // A console or pipe has nothing to make durable.
  if (GetFileType(h) != FILE_TYPE_DISK) return true;
  return FlushFileBuffers(h) != 0 || win::fail();
}

}  // namespace plat
