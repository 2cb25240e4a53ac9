// files: the POSIX side: names are bytes, errors are errno's, and the calls are the system's own.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace plat {

std::filesystem::path file_path(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string path_text(const std::filesystem::path& path) { return path.string(); }

std::string error_text(int err) { return std::strerror(err); }

int write_error(int err) { return err; }

bool create_new_file(const std::string& path) {
  // O_EXCL makes the check and the creation one step: if two callers race for a name, one gets the
  // file and the other EEXIST. The umask may narrow 0644 further.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Kept because the stat below may overwrite errno.
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  // The name is taken by something other than a folder, so callers get ENOTDIR rather than EEXIST.
  errno = err == EEXIST ? ENOTDIR : err;
  return false;
}

bool name_taken(const std::string& path) {
  struct stat st {};
  // Only ENOENT counts as free; a name that cannot be looked at, as with EACCES, is reported as
  // taken.
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void remove_file(const std::string& path) {
  // AtomicFile::discard() restores errno itself, but other callers may still have a failure to
  // report.
  const int err = errno;
  ::unlink(path.c_str());
  errno = err;
}

FoundFile examine_file(const std::string& path, std::size_t limit) {
  FoundFile f;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    f.exists = errno != ENOENT;
    f.why = std::strerror(errno);
    return f;
  }
  f.exists = true;
  f.link = S_ISLNK(st.st_mode);
  f.others = st.st_uid != ::geteuid();
  // The mode bits are tested first because root passes the access check even on a 0444 file.
  f.read_only = (st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
  // Opened without waiting, so that a FIFO or a device there is never read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat opened {};
  // The type comes from the open descriptor, so it describes what is read even if the name changed
  // hands since lstat.
  if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    const int err = errno;
    f.exists = fd >= 0 || err != ENOENT;  // a link to nothing holds nothing
    f.why = fd < 0 ? std::strerror(err) : "not a regular file";
    if (fd >= 0) ::close(fd);
    return f;
  }
  std::string text(limit, '\0');
  std::size_t got = 0;
  // A read may return less than asked, so it repeats until `limit` or the end.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.why = std::strerror(errno);
      ::close(fd);
      return f;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  // Set only after a complete read: a failure part way leaves `text` empty and `regular` false.
  f.text = std::move(text);
  f.regular = true;
  return f;
}

int64_t descriptor_size(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int64_t read_at(int fd, void* data, std::size_t size, int64_t offset) {
  return ::pread(fd, data, size, static_cast<off_t>(offset));
}

bool sync_descriptor(int fd) { return ::fsync(fd) == 0; }

}  // namespace plat
