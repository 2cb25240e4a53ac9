// child_process: runs the player (or another binary) as a child with its own environment, limits and signals.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace testing_support {

struct ChildRequest {
  std::string program;            // the binary, by absolute path; the player when empty
  std::vector<std::string> args;  // after the program name
  // Variables to set (a value) or remove (no value) on top of this process's environment.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string cwd;                 // the child's working folder; this one's when empty
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1 none
  // Standard output: a file read back by wait(), a pipe (Child::close_output() closes the
  // reading end early; otherwise wait() reads it to the end), a pipe nobody reads (closed
  // before the start), or a terminal (a pseudo-terminal whose other side wait() reads).
  enum class Output { file, pipe, closed_pipe, terminal };
  Output output = Output::file;
  std::optional<std::string> input;  // standard input: a pipe holding these bytes; /dev/null otherwise
  std::vector<int> closed;           // descriptors (0, 1, 2) the program starts with closed
  // Runs the program as this user and group (the test must run as root); its output files are
  // opened before it becomes them.
  std::optional<std::pair<uid_t, gid_t>> user;
};

// The Windows program under Wine stands in for the Linux player when the suite is started with
// --windows-player (ctest's Windows run, label windows; the build names the program): each test
// then runs it in a Wine prefix of its own in its temporary folder, a copy of the build's template.
bool windows_player();
// The test's own Wine prefix, made on first use.
std::string wine_prefix();
// How the player is started: the Linux binary, or Wine and the Windows program.
std::vector<std::string> player_command();

// A case that only POSIX has (a FIFO, a signal, /dev/fd, a link in a shared folder) is skipped
// for the Windows program, with its reason.
#define SKIP_FOR_WINDOWS(reason) \
  if (::testing_support::windows_player()) GTEST_SKIP() << "POSIX only: " << (reason)

// Pointers to each string's characters and then a null pointer: an argv or envp for exec.
std::vector<char*> exec_vector(std::vector<std::string>& strings);

// Another user for tests that need one (nobody), when this process is root; nothing otherwise.
std::optional<std::pair<uid_t, gid_t>> second_user();

// Runs `work` in a child process as `user` and returns whether it exited with 0.
bool as_user(const std::pair<uid_t, gid_t>& user, const std::function<bool()>& work);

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
  pid_t pid() const { return pid_; }
  // Sends `sig` unless the child has already ended.
  void kill(int sig);
  // True once the child has ended (then wait() returns at once).
  bool finished();
  // Output::pipe: closes the reading end, as a reader that has seen enough does.
  void close_output();
  // Waits until the child's main thread sleeps in the kernel at a place whose name
  // (/proc/PID/wchan) holds one of `places` ("wait_for_partner": a FIFO's open; "poll": a poll);
  // false when the child ended first or `limit` passed.
  bool wait_in_kernel(const std::vector<std::string>& places, std::chrono::milliseconds limit);
  // Waits at most `limit` for the child to end; SIGKILL and false when it does not.
  bool wait_for(std::chrono::milliseconds limit);
  ChildResult wait();

 private:
  void drain_output();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int wait_status_ = 0;
  rusage usage_{};
  std::string out_path_;
  std::string err_path_;
  int output_fd_ = -1;  // the pipe's or the terminal's side in this process
  std::string piped_;   // what came through it
};

// Waits until a file in `dir` whose name starts with `prefix` (a capture under its temporary name:
// ".run.log.") holds at least `bytes`: a moment of the run measured by its own progress, which a
// loaded machine cannot stretch. false when the child ended first or `limit` passed.
bool wait_for_bytes(const std::string& dir, const std::string& prefix, std::uintmax_t bytes, Child& child,
                    std::chrono::milliseconds limit);
// The same for a program started otherwise: `ended` tells whether it has ended.
bool wait_for_bytes(const std::string& dir, const std::string& prefix, std::uintmax_t bytes,
                    const std::function<bool()>& ended, std::chrono::milliseconds limit);

// Runs to the end.
ChildResult run_child(const ChildRequest& request);

// One line per sanitizer report found in `err`; empty when there is none.
std::string sanitizer_reports(const std::string& err);

}  // namespace testing_support
