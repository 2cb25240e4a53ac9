// atomic_file: on Windows, a hidden temporary file created new beside the output and moved onto its name by
// MoveFileEx; devices, pipes and standard output written in place.
#include "../atomic_file.h"

#include <windows.h>
// These need windows.h first.
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <winternl.h>

#include <cerrno>
#include <cstdint>

#include "../files.h"
#include "../waits.h"
#include "wide.h"

namespace plat {

namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kRandomChars = 12;
constexpr std::size_t kMaxLeafInName = 200;  // the temporary name stays within the 255 characters of a name

// An unpredictable name for the temporary file, saying what it will become; the file is hidden too,
// since a leading dot hides nothing on Windows.
std::string temporary_name(const std::string& folder, const std::string& leaf) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // one case: names here ignore it
  unsigned char bytes[kRandomChars] = {};
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    // No generator: a name from the clock and the process; the exclusive create still keeps it safe.
    uint64_t mix = GetTickCount64() ^ static_cast<uint64_t>(GetCurrentProcessId()) << 40;
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  const char last = folder.empty() ? '\\' : folder.back();
  const bool bare = last == '\\' || last == '/' || last == ':';
  std::string name = folder + (bare ? "" : "\\") + "." + leaf.substr(0, kMaxLeafInName) + ".";
  for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name + ".part";
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// What an open handle may do: standard output opened for appending (">>" in some shells) may only add at its end.
ACCESS_MASK granted_access(HANDLE h) {
  PUBLIC_OBJECT_BASIC_INFORMATION info{};
  ULONG size = 0;
  if (NtQueryObject(h, ObjectBasicInformation, &info, sizeof info, &size) < 0) return FILE_WRITE_DATA;
  return info.GrantedAccess;
}

// Onto the output's name: a new file never over one that appeared meanwhile; a replaced one in a
// single step that the system completes before it returns.
bool move_into_place(const std::string& from, const OutputTarget& t) {
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (t.kind == OutputTarget::Kind::replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return MoveFileExW(win::widen(from).c_str(), win::widen(t.path).c_str(), flags) != 0 || win::fail();
}

}  // namespace

bool AtomicFile::open(const OutputTarget& target, std::string& error) {
  discard();
  target_ = target;
  error_ = 0;
  if (!(target.atomic() ? open_temporary(error) : open_in_place(error))) return false;
  const HANDLE h = handle_of(descriptor());
  const ACCESS_MASK access = target.atomic() ? FILE_READ_DATA | FILE_WRITE_DATA : granted_access(h);
  const bool append_only = (access & FILE_APPEND_DATA) != 0 && (access & FILE_WRITE_DATA) == 0;
  seekable_ = GetFileType(h) == FILE_TYPE_DISK && !append_only;
  const int64_t at = seekable_ ? _lseeki64(descriptor(), 0, SEEK_CUR) : 0;
  start_ = at > 0 ? at : 0;
  readable_ = seekable_ && (access & FILE_READ_DATA) != 0;
  if (_isatty(descriptor()) != 0) std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);  // a console sees each line
  return true;
}

bool AtomicFile::open_temporary(std::string& error) {
  const std::string folder = folder_of(target_.path);
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD code = ERROR_SUCCESS;
  for (int i = 0; i < kNameTries && h == INVALID_HANDLE_VALUE; ++i) {
    temp_ = temporary_name(folder, target_.leaf);
    // Others may read it, and the move may rename it; nothing else may write it meanwhile.
    h = CreateFileW(win::widen(temp_).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    code = GetLastError();
    if (h == INVALID_HANDLE_VALUE && code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
  }
  const int fd = h != INVALID_HANDLE_VALUE ? win::descriptor_of(h, _O_RDWR | _O_BINARY) : -1;
  if (fd >= 0) file_ = _fdopen(fd, "w+b");
  fd_ = file_ != nullptr ? fd : -1;
  if (file_ == nullptr) {
    const int err = fd >= 0 ? errno : h != INVALID_HANDLE_VALUE ? EMFILE : win::errno_of(code);
    if (fd >= 0) _close(fd);
    if (h != INVALID_HANDLE_VALUE) remove_file(temp_);
    temp_.clear();
    error = "cannot create " + output_name(target_.name) + ": " + error_text(err);
    return false;
  }
  return true;
}

bool AtomicFile::open_in_place(std::string& error) {
  int fd = -1;
  if (target_.kind == OutputTarget::Kind::descriptor) {
    // A copy, so that completing the output leaves the descriptor itself open.
    fd = _dup(target_.descriptor);
  } else {
    // A device, the console or a pipe's server end; the console's buffer wants read access too.
    const HANDLE h = CreateFileW(win::widen(target_.path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const HANDLE w = h != INVALID_HANDLE_VALUE
                         ? h
                         : CreateFileW(win::widen(target_.path).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (w == INVALID_HANDLE_VALUE) win::fail();
    fd = w != INVALID_HANDLE_VALUE ? win::descriptor_of(w, _O_WRONLY | _O_BINARY) : -1;
  }
  if (fd >= 0) file_ = _fdopen(fd, "wb");
  fd_ = file_ != nullptr ? fd : -1;
  if (file_ == nullptr) {
    const int err = errno;
    if (fd >= 0) _close(fd);
    error = "cannot write " + output_name(target_.name) + ": " + error_text(err);
    return false;
  }
  return true;
}

bool AtomicFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  {
    const StopWait wait(!target_.atomic());  // a pipe or device may stall
    if (std::fflush(file_) != 0) note_error(errno);
  }
  if (std::ferror(file_) != 0) note_error(EIO);
  // Flushed to the disk before the move, so a crash cannot leave the name holding an empty file.
  if (error_ == 0 && target_.atomic() && !sync_descriptor(descriptor())) note_error(errno);
  close_file();
  if (error_ == 0 && !temp_.empty()) {
    // The attributes the file will have: a replaced file's own, a new file's plain; never hidden
    // unless the replaced file was.
    const DWORD attributes =
        target_.kind == OutputTarget::Kind::replace && target_.mode != 0 ? target_.mode : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileAttributesW(win::widen(temp_).c_str(), attributes)) note_error(win::errno_of(GetLastError()));
    if (error_ == 0 && move_into_place(temp_, target_))
      temp_.clear();
    else
      note_error(errno);
  }
  const int err = error_;
  if (!temp_.empty()) remove_file(temp_);
  temp_.clear();
  error_ = 0;
  errno = err;
  return err == 0;
}

}  // namespace plat
