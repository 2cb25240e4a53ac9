// outfile: temporary-name creation, commit by rename, removal when abandoned.
#include "outfile.h"

#include <cerrno>
#include <cstring>

namespace app {

// Output collects in path.part and takes the requested name only when flush, close and rename have
// all succeeded. A non-null file_ marks an output still open, which is what the destructor
// discards.
OutFile::~OutFile() {
  if (file_ != nullptr) {
    std::fclose(file_);
    std::remove(temp_.c_str());
  }
}

bool OutFile::open(const std::string& path, std::string& error) {
  path_ = path;
  temp_ = path + ".part";
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool OutFile::commit(std::string& error) {
  if (file_ == nullptr) return false;
  const bool written = std::ferror(file_) == 0 && std::fflush(file_) == 0;
  const int saved = errno;
  const bool closed = std::fclose(file_) == 0;
  // Cleared before the rename is tried, so the destructor cannot close the stream a second time.
  file_ = nullptr;
  if (!written || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(written ? errno : saved);
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

}  // namespace app
