// child_process: runs the player (or another binary) as a child with its own environment, limits and signals.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ChildRequest {
  std::string program;            // the binary, by absolute path; the player when empty
  std::vector<std::string> args;  // after the program name
  // Variables to set (a value) or remove (no value) on top of this process's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string cwd;                 // the child's working folder; this one's when empty
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1 none
};

struct ChildResult {
  bool exited = false;  // by exit(); otherwise killed by `signal`
  int status = -1;      // the exit status when exited
  int signal = 0;
  long peak_kb = 0;  // its peak resident memory
  std::string out;   // everything on its standard output
  std::string err;   // and its standard error
};

// The player binary started with `request`; its output goes to files until wait() reads them.
class Child {
 public:
  explicit Child(const ChildRequest& request);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends `sig` unless the child has already ended.
  void kill(int sig);
  // True once the child has ended (then wait() returns at once).
  bool finished();
  ChildResult wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  rusage usage_{};
  std::string out_path_;
  std::string err_path_;
};

// Runs to the end.
ChildResult run_child(const ChildRequest& request);

// One line per sanitizer report found in `err`; empty when there is none.
std::string sanitizer_reports(const std::string& err);

// A fresh, empty folder under the test's temporary folder.
std::string fresh_folder(const std::string& name);

// The names in `dir`, sorted.
std::vector<std::string> folder_names(const std::string& dir);

}  // namespace testing_support
