// output_target: follows an output's links by hand so that each one can be checked, and names what lies at the end.
#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "std_streams.h"

namespace plat {

namespace {

constexpr int kMaxLinks = 40;  // as many as the kernel follows

bool fail(std::string& error, const std::string& name, int err) {
  error = cannot_write(name, err);
  return false;
}

std::optional<int> parse_descriptor(const std::string& digits) {
  int n = -1;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, n);
  if (digits.empty() || ec != std::errc{} || ptr != end || n < 0) return std::nullopt;
  return n;
}

// The descriptor a name stands for, as the shell and /proc understand it; nothing for other names.
std::optional<int> descriptor_of(const std::string& path) {
  if (path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  const std::string self = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& prefix :
       {std::string("/dev/fd/"), std::string("/proc/self/fd/"), std::string("/proc/thread-self/fd/"), self}) {
    if (path.rfind(prefix, 0) == 0) return parse_descriptor(path.substr(prefix.size()));
  }
  return std::nullopt;
}

// A folder anyone may create files in but only owners may remove them from (the sticky bit).
bool shared_folder(const struct stat& dir) { return (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0; }

// In a shared folder, a link or file that neither this user nor the folder's owner made could
// have been planted to redirect the output; the kernel's protected_symlinks and
// protected_regular rules refuse the same.
bool planted(const std::string& path, const struct stat& st) {
  struct stat dir {};
  if (::stat(folder_of(path).c_str(), &dir) != 0) return false;
  return shared_folder(dir) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid;
}

bool resolve_descriptor(int fd, OutputTarget& t, std::string& error) {
  // It holds /dev/null only so that no file takes its number: what was asked for would be lost.
  if (closed_at_start(fd)) {
    error = fd == STDOUT_FILENO   ? "standard output is closed"
            : fd == STDERR_FILENO ? "standard error is closed"
                                  : "standard input is closed";
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat st {};
  if (flags < 0 || ((flags & O_ACCMODE) != O_WRONLY && (flags & O_ACCMODE) != O_RDWR) || ::fstat(fd, &st) != 0)
    return fail(error, t.name, EBADF);
  t.kind = OutputTarget::Kind::descriptor;
  t.descriptor = fd;
  t.device = st.st_dev;
  t.inode = st.st_ino;
  t.character_device = S_ISCHR(st.st_mode);
  return true;
}

// A file to come: its folder must exist and take new files.
bool resolve_new(const std::string& path, OutputTarget& t, std::string& error) {
  const auto cannot = [&](int err) {
    error = "cannot create " + output_name(t.name) + ": " + std::strerror(err);
    return false;
  };
  t.leaf = leaf_of(path);
  if (t.leaf.empty()) return cannot(EISDIR);
  const std::string dir = folder_of(path);
  if (const int err = folder_problem(dir); err != 0) return cannot(err);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return cannot(errno);
  t.kind = OutputTarget::Kind::create;
  t.path = path;
  t.device = st.st_dev;
  t.inode = st.st_ino;
  return true;
}

}  // namespace

int folder_problem(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ? errno : 0;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string leaf_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string output_name(const std::string& name) { return name == "-" ? "standard output" : name; }

std::string cannot_write(const std::string& name, int err) {
  return "cannot write " + output_name(name) + ": " + std::strerror(err);
}

bool resolve_output(const std::string& name, OutputTarget& t, std::string& error) {
  t = OutputTarget{};
  t.name = name;
  if (name.empty()) return fail(error, name, ENOENT);
  std::string path = name;
  for (int links = 0;; ++links) {
    if (const std::optional<int> fd = descriptor_of(path)) return resolve_descriptor(*fd, t, error);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return resolve_new(path, t, error);  // the folder tells which
      return fail(error, name, errno);
    }
    if (S_ISLNK(st.st_mode)) {
      if (planted(path, st)) {
        error = "refusing to follow " + name + ": a link another user made in a shared folder";
        return false;
      }
      if (links == kMaxLinks) return fail(error, name, ELOOP);
      std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return fail(error, name, n < 0 ? errno : ENAMETOOLONG);
      const std::string to(target.data(), static_cast<std::size_t>(n));
      path = to.front() == '/' ? to : folder_of(path) + "/" + to;
      continue;
    }
    if (S_ISDIR(st.st_mode)) return fail(error, name, EISDIR);
    if (planted(path, st)) {
      error = "refusing to replace " + name + ": a file another user owns in a shared folder";
      return false;
    }
    t.device = st.st_dev;
    t.inode = st.st_ino;
    t.path = path;
    if (!S_ISREG(st.st_mode)) {
      t.kind = OutputTarget::Kind::in_place;
      t.character_device = S_ISCHR(st.st_mode);
      return true;
    }
    // Replaced by a rename in its folder, which must take new files.
    if (const int err = folder_problem(folder_of(path)); err != 0) return fail(error, name, err);
    t.kind = OutputTarget::Kind::replace;
    t.mode = st.st_mode & 0777;
    t.leaf = leaf_of(path);
    return true;
  }
}

bool resolve_made_up(const std::string& name, OutputTarget& t, std::string& error) {
  t = OutputTarget{};
  t.name = name;
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return resolve_new(name, t, error);
    return fail(error, name, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    error = "refusing to write " + name + " through a link";
    return false;
  }
  if (S_ISDIR(st.st_mode)) return fail(error, name, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    error = "refusing to write " + name + ": not a regular file";
    return false;
  }
  if (planted(name, st)) {
    error = "refusing to replace " + name + ": a file another user owns in a shared folder";
    return false;
  }
  if (const int err = folder_problem(folder_of(name)); err != 0) return fail(error, name, err);
  t.kind = OutputTarget::Kind::replace;
  t.path = name;
  t.mode = st.st_mode & 0777;
  t.leaf = leaf_of(name);
  t.device = st.st_dev;
  t.inode = st.st_ino;
  return true;
}

bool same_file(const OutputTarget& a, const OutputTarget& b) {
  const bool a_new = a.kind == OutputTarget::Kind::create;
  const bool b_new = b.kind == OutputTarget::Kind::create;
  if (a_new != b_new || a.device != b.device || a.inode != b.inode) return false;
  if (a_new) return a.leaf == b.leaf;
  return !(a.character_device && b.character_device);
}

}  // namespace plat
