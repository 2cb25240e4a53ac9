// atomic_file: exclusive temporary files renamed into place; devices, pipes and descriptors written in place.
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "waits.h"

namespace plat {

namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kRandomChars = 12;
constexpr std::size_t kMaxLeafInName = 200;  // the temporary name stays within NAME_MAX

// An unpredictable name for the temporary file: hidden, and saying what it will become.
std::string temporary_name(const std::string& folder, const std::string& leaf) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomChars] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No getrandom (an old kernel or a filter): a name from the clock and the process, less
      // unpredictable, yet the exclusive create still keeps the file safe.
      uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     static_cast<uint64_t>(::getpid()) << 40;
      while (got < sizeof bytes) {
        mix = mix * 6364136223846793005u + 1442695040888963407u;
        bytes[got++] = static_cast<unsigned char>(mix >> 56);
      }
    }
  }
  std::string name = folder + "/." + leaf.substr(0, kMaxLeafInName) + ".";
  for (const unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name + ".part";
}

// Makes the rename and the new name durable; a folder that cannot be synced is no error.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Onto a name that was free when the run began: never over a file that appeared meanwhile.
bool rename_into_place(const std::string& from, const OutputTarget& t) {
#ifdef RENAME_NOREPLACE
  if (t.kind == OutputTarget::Kind::create) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, t.path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;  // file systems without it: a plain rename
  }
#endif
  return std::rename(from.c_str(), t.path.c_str()) == 0;
}

}  // namespace

bool AtomicFile::open(const OutputTarget& target, std::string& error) {
  discard();
  target_ = target;
  error_ = 0;
  if (!(target.atomic() ? open_temporary(error) : open_in_place(error))) return false;
  struct stat st {};
  const int fd = descriptor();
  // A descriptor opened for appending (">>") puts every write at the end: it cannot be rewound.
  const int flags = ::fcntl(fd, F_GETFL);
  seekable_ = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (flags & O_APPEND) == 0;
  const off_t at = seekable_ ? ::lseek(fd, 0, SEEK_CUR) : 0;
  start_ = at > 0 ? at : 0;
  readable_ = seekable_ && (flags & O_ACCMODE) == O_RDWR;
  if (::isatty(fd) != 0) std::setvbuf(file_, nullptr, _IOLBF, 0);  // a terminal sees each line as it comes
  return true;
}

bool AtomicFile::open_temporary(std::string& error) {
  const std::string folder = folder_of(target_.path);
  int fd = -1;
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp_ = temporary_name(folder, target_.leaf);
    // 0666 as a plain open gives, less the umask.
    fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0 && target_.kind == OutputTarget::Kind::replace && ::fchmod(fd, target_.mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    fd = -1;
    errno = err;
  }
  if (fd >= 0) file_ = ::fdopen(fd, "w+b");
  fd_ = file_ != nullptr ? fd : -1;
  if (file_ == nullptr) {
    const int err = errno;
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
    temp_.clear();
    error = "cannot create " + output_name(target_.name) + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool AtomicFile::open_in_place(std::string& error) {
  int fd = -1;
  if (target_.kind == OutputTarget::Kind::descriptor) {
    // A copy, so that completing the output leaves the descriptor itself open.
    fd = ::fcntl(target_.descriptor, F_DUPFD_CLOEXEC, 3);
  } else {
    // A FIFO's open waits for a reader; a stop signal ends the wait.
    fd = open_for_writing(target_.path, O_NOCTTY | O_CLOEXEC);
  }
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    // A pipe, FIFO, terminal or device may stall: its writes wait only until a stop signal.
    file_ = open_waiting_stream(fd);
  } else if (fd >= 0) {
    file_ = ::fdopen(fd, "wb");
  }
  fd_ = file_ != nullptr ? fd : -1;
  if (file_ == nullptr) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    error = "cannot write " + output_name(target_.name) + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool AtomicFile::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  if (std::fflush(file_) != 0) note_error(errno);
  if (std::ferror(file_) != 0) note_error(EIO);
  // fsync before the rename, so a crash cannot leave the name holding an empty file.
  if (error_ == 0 && target_.atomic() && ::fsync(descriptor()) != 0) note_error(errno);
  close_file();
  if (error_ == 0 && !temp_.empty()) {
    if (rename_into_place(temp_, target_)) {
      temp_.clear();
      sync_folder(folder_of(target_.path));
    } else {
      note_error(errno);
    }
  }
  const int err = error_;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  error_ = 0;
  errno = err;
  return err == 0;
}

}  // namespace plat
