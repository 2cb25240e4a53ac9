// atomic_file: the temporary sibling file, committed to its final name by rename.
#include "atomic_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& path, std::string& error) {
  discard();
  path_ = path;
  temp_ = path + ".part";
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot create " + temp_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  if (size == 0) return true;
  errno = EIO;  // fwrite need not set errno on every short write
  return std::fwrite(data, 1, size, file_) == size;
}

bool AtomicFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  // fsync before the rename, so a crash cannot leave PATH naming an empty file.
  bool ok = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  int err = errno;
  if (std::fclose(file_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  file_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) return true;
  if (ok) err = errno;
  std::remove(temp_.c_str());
  errno = err;
  return false;
}

void AtomicFile::discard() {
  if (file_ == nullptr) return;
  const int err = errno;
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_.c_str());
  errno = err;
}

}  // namespace plat
