// atomic_file_writes: what AtomicFile does alike on every system: the writes, their first failure, closing and
// discarding (the temporary file goes, errno stays).
#include <cerrno>

#include "atomic_file.h"
#include "files.h"
#include "waits.h"

namespace plat {

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::open(const std::string& name, std::string& error, Naming naming) {
  OutputTarget target;
  if (!(naming == Naming::made_up ? resolve_made_up(name, target, error) : resolve_output(name, target, error)))
    return false;
  return open(target, error);
}

bool AtomicFile::write(const void* data, std::size_t size) {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  if (size == 0) return true;
  errno = EIO;                             // fwrite need not set errno on every short write
  const StopWait wait(!target_.atomic());  // a pipe or device may stall
  if (std::fwrite(data, 1, size, file_) == size) return true;
  note_error(errno);
  return false;
}

void AtomicFile::note_error(int err) {
  if (error_ == 0) error_ = err != 0 ? write_error(err) : EIO;
}

void AtomicFile::close_file() {
  if (file_ == nullptr) return;
  const StopWait wait(!target_.atomic());  // what is left of the buffer goes out
  if (std::fclose(file_) != 0) note_error(errno);
  file_ = nullptr;
  fd_ = -1;
}

void AtomicFile::discard() {
  const int err = errno;
  if (file_ != nullptr) {
    const StopWait wait(!target_.atomic());
    std::fclose(file_);
  }
  file_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) remove_file(temp_);
  temp_.clear();
  error_ = 0;
  errno = err;
}

}  // namespace plat
