// atomic_file: an output file that appears whole under its name or not at all; devices and pipes written in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "output_target.h"

namespace plat {

// A regular file (new, or existing, or behind a link) is written to a temporary file created
// exclusively, under an unpredictable name, in the same folder; commit() renames it into place,
// so the name never holds a half-written file, and removes it on failure. Anything else (a
// device, a FIFO, standard output) is written directly and commit() only completes the writes.
// An uncommitted temporary file is removed on destruction.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Resolves `name` (as resolve_output, or as resolve_made_up for a name the program chose) and
  // opens it; on failure sets `error` to one line naming it and the reason. Opening a FIFO waits
  // for its reader, and writing to a pipe, FIFO or device for room in it; a stop signal ends
  // either wait (then stop_abandons()).
  bool open(const std::string& name, std::string& error, Naming naming = Naming::given);
  bool open(const OutputTarget& target, std::string& error);
  // The open file, or nullptr when none is open.
  FILE* handle() const { return file_; }
  int descriptor() const { return fd_; }
  // Whether it can seek (a regular file, not opened for appending), and where this output began in it.
  bool seekable() const { return seekable_; }
  int64_t start() const { return start_; }
  // Whether what was written can be read back (a temporary file, or a seekable read-write descriptor).
  bool readable() const { return readable_; }
  // Writes all `size` bytes; false (errno set) on a short write or when no file is open. The
  // first failure is kept for commit().
  bool write(const void* data, std::size_t size);
  // Records a failed write made through handle() or descriptor() (errno).
  void note_error(int err);
  // Flushes and completes the file: for a temporary one, syncs, closes and renames it onto the
  // final path. On failure the temporary file is removed and errno describes the first step
  // that failed (an earlier failed write included).
  bool commit();
  // Closes without completing and removes the temporary file, if any; errno is left as it was.
  void discard();

 private:
  bool open_temporary(std::string& error);
  bool open_in_place(std::string& error);
  void close_file();

  OutputTarget target_;
  std::string temp_;
  FILE* file_ = nullptr;
  int fd_ = -1;  // the file's descriptor (a stream over a pipe has none of its own)
  bool seekable_ = false;
  bool readable_ = false;
  int64_t start_ = 0;
  int error_ = 0;
};

}  // namespace plat
