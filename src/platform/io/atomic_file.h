// atomic_file: a file written under a temporary sibling name and renamed into place only when complete.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace plat {

// Writes go to PATH + ".part" in the same folder; commit() moves the finished file to PATH in one
// rename, so PATH never holds a half-written file. An uncommitted file is removed on destruction.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file; on failure sets `error` to one line naming it and the reason.
  bool open(const std::string& path, std::string& error);
  // The open temporary file, or nullptr when none is open.
  FILE* handle() const { return file_; }
  // Writes all `size` bytes; false (errno set) on a short write or when no file is open.
  bool write(const void* data, std::size_t size);
  // Flushes, syncs, closes and renames onto the final path. On failure the temporary file is
  // removed and errno describes the first step that failed.
  bool commit();
  // Closes and removes the temporary file, if one is open; errno is left as it was.
  void discard();

 private:
  std::string path_;
  std::string temp_;
  FILE* file_ = nullptr;
};

}  // namespace plat
