// files: the POSIX side: names are bytes, errors are errno's, and the calls are the system's own.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

std::filesystem::path file_path(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string path_text(const std::filesystem::path& path) { return path.string(); }

std::string error_text(int err) { return std::strerror(err); }

int write_error(int err) { return err; }

bool create_new_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool name_taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

void remove_file(const std::string& path) {
  const int err = errno;
  ::unlink(path.c_str());
  errno = err;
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
