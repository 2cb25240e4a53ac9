// outfile: an output written under a temporary name in its folder and renamed when complete.
#pragma once

#include <cstdio>
#include <string>

namespace app {

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();  // an uncommitted file is removed
  // Creates PATH.part; on failure returns false with one line in `error`.
  bool open(const std::string& path, std::string& error);
  std::FILE* handle() const { return file_; }
  bool is_open() const { return file_ != nullptr; }
  // Flushes, closes and renames to the requested name; false (and nothing left) on failure.
  bool commit(std::string& error);

 private:
  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

}  // namespace app
