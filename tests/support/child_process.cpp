// child_process: fork and exec with the child's set-up done between them; output captured in files.
#include "support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "files.h"

// Starts a program as a child process with a chosen environment, folder, limits, user and streams,
// then collects its exit status, memory peak and output. The constructor builds arguments,
// environment and descriptors before fork(), and become_child() only applies them and calls exec.
// Afterwards finished() and wait() share the reaped flag and the stored status, so the child is
// collected once and later calls reuse the result. Output reaches this process through temporary
// files or through a pipe or terminal, and wait() joins the two. The remaining functions poll a
// run's progress, switch users or filter error text.
extern char** environ;

namespace testing_support {

namespace {

// Starts from this process's variables and applies the request's entries in order, so the last
// entry for a name wins. The "=" in the prefix makes the match exact: removing PATH leaves
// PATH_INFO alone.
std::vector<std::string> child_environment(const ChildRequest& request) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : request.env) {
    const std::string prefix = name + "=";
    env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(prefix, 0) == 0; }),
              env.end());
    if (value) env.push_back(prefix + *value);
  }
  return env;
}

// The descriptors the child's standard streams come from, opened before the fork.
struct Streams {
  int in = -1;   // a pipe holding the request's input, or -1 for /dev/null
  int out = -1;  // a pipe's or terminal's child side, or -1 for the output file
};

// Between fork and exec only async-signal-safe calls: everything was prepared before the fork.
[[noreturn]] void become_child(const ChildRequest& request, const Streams& streams, const char* out, const char* err,
                               char** argv, char** envp) {
  // A blocked or ignored signal stays so across fork and exec. Without this reset the program
  // could start deaf to the signals a test sends it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  if (request.file_size_limit >= 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG instead of killing
    const rlimit limit{static_cast<rlim_t>(request.file_size_limit), static_cast<rlim_t>(request.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The exit status tells which step failed: 126 the folder or a stream, 125 the change of user,
  // 127 the exec itself. _exit() skips the exit handlers and stdio buffers copied from the parent.
  if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) _exit(126);
  const int o = streams.out >= 0 ? streams.out : open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = streams.in >= 0 ? streams.in : open("/dev/null", O_RDONLY);
  if (o < 0 || e < 0 || in < 0) _exit(126);
  // The copies dup2() makes do not carry close-on-exec, so they survive into the program while the
  // pipe ends they came from are closed by exec.
  dup2(in, STDIN_FILENO);
  dup2(o, STDOUT_FILENO);
  dup2(e, STDERR_FILENO);
  // Comes after the dup2() calls, which would otherwise open these descriptors again.
  for (const int fd : request.closed) close(fd);
  // The user is changed last: once root is given up, the groups can no longer be set.
  if (request.user &&
      (setgroups(0, nullptr) != 0 || setgid(request.user->second) != 0 || setuid(request.user->first) != 0))
    _exit(125);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Wine's own client, torn down beside a busy exit, now and then prints a line of its own to the
// program's standard error ("wine client error:...: sendmsg: ..."): Wine's, not the program's words.
std::string without_wine_noise(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    // Without a newline, find() returns npos and the clamp makes the last piece end at size(). For
    // "ab\ncd" the pieces end at 3 and then at 5. The loop condition keeps size() - 1 from
    // wrapping on empty text.
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    if (err.compare(at, 18, "wine client error:") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

}  // namespace

// Arguments in /proc/self/cmdline are separated by null bytes. The explicit length 18 (16
// characters and two nulls) keeps both nulls in the search text, so only a whole argument matches.
// The answer is worked out once and kept.
bool windows_player() {
  static const bool asked = [] {
    const std::string command = read_file("/proc/self/cmdline");
    return *FLAMECUBE_WINDOWS_PLAYER != '\0' &&
           command.find(std::string("\0--windows-player\0", 18)) != std::string::npos;
  }();
  return asked;
}

std::string wine_prefix() {
  // Named by the process, as the tests' folders are: one test a process under ctest.
  std::string prefix =
      (std::filesystem::path(::testing::TempDir()) / ("flamecube_wine_" + std::to_string(getpid()))).string();
  // The single quotes keep a path with spaces one argument for the shell. A failing script is
  // recorded as a test failure, but the test goes on and the path is still returned.
  const std::string copy = std::string("'") + FLAMECUBE_SOURCE_DIR + "/tests/windows/wine_prefix.sh' '" +
                           FLAMECUBE_WINE_TEMPLATE + "' '" + prefix + "'";
  EXPECT_EQ(std::system(copy.c_str()), 0) << copy;
  return prefix;
}

std::vector<std::string> player_command() {
  if (!windows_player()) return {FLAMECUBE_BINARY};
  return {FLAMECUBE_WINE, FLAMECUBE_WINDOWS_PLAYER};
}

// The pointers lead into `strings` itself, so the vector must outlive the result and stay
// unchanged until exec.
std::vector<char*> exec_vector(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

Child::Child(const ChildRequest& request) {
  // Numbers the children of one process; with the process id in the name, their output files do
  // not collide.
  static std::atomic<int> serial{0};
  const std::string stem = (std::filesystem::path(::testing::TempDir()) /
                            ("flamecube_child_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
                               .string();
  out_path_ = stem + ".out";
  err_path_ = stem + ".err";
  std::vector<std::string> args = request.program.empty() ? player_command() : std::vector{request.program};
  args.insert(args.end(), request.args.begin(), request.args.end());
  // A copy, since the request is const. Wine's variables are appended last and so override the
  // request's own entries of the same names.
  ChildRequest with_wine = request;
  if (request.program.empty() && windows_player()) {
    with_wine.env.emplace_back("WINEPREFIX", wine_prefix());
    with_wine.env.emplace_back("WINEDEBUG", "-all");
  }
  std::vector<std::string> env = child_environment(with_wine);
  std::vector<char*> argv = exec_vector(args);
  std::vector<char*> envp = exec_vector(env);
  // Output files are opened by absolute path, so a relative cwd cannot misplace them.
  const std::string out = std::filesystem::absolute(out_path_).string();
  const std::string err = std::filesystem::absolute(err_path_).string();
  Streams streams;
  int in_pipe[2] = {-1, -1};
  if (request.input && pipe2(in_pipe, O_CLOEXEC) == 0) {
    // Small inputs only: the whole of it waits in the pipe's buffer.
    const ssize_t n = ::write(in_pipe[1], request.input->data(), request.input->size());
    EXPECT_EQ(n, static_cast<ssize_t>(request.input->size()));
    // With the writing end closed before the fork, the program reads the input and then end of
    // file, instead of waiting for more.
    close(in_pipe[1]);
    streams.in = in_pipe[0];
  }
  int child_side = -1;
  if (request.output == ChildRequest::Output::pipe || request.output == ChildRequest::Output::closed_pipe) {
    int out_pipe[2] = {-1, -1};
    // Close-on-exec keeps the reading end out of the program. If it held a copy, closing the end
    // here would not break the pipe for its writes.
    if (pipe2(out_pipe, O_CLOEXEC) == 0) {
      output_fd_ = out_pipe[0];
      child_side = out_pipe[1];
    }
    if (request.output == ChildRequest::Output::closed_pipe) close_output();
  } else if (request.output == ChildRequest::Output::terminal) {
    int master = -1;
    int slave = -1;
    termios raw{};
    cfmakeraw(&raw);  // the bytes as written: no line ends turned into CR LF
    if (openpty(&master, &slave, nullptr, &raw, nullptr) == 0) {
      // openpty() has no close-on-exec option, so both sides are marked afterwards.
      fcntl(master, F_SETFD, FD_CLOEXEC);
      fcntl(slave, F_SETFD, FD_CLOEXEC);
      output_fd_ = master;
      child_side = slave;
    }
  }
  streams.out = child_side;
  pid_ = fork();
  if (pid_ == 0) become_child(request, streams, out.c_str(), err.c_str(), argv.data(), envp.data());
  if (streams.in >= 0) close(streams.in);
  // The parent's copy of the writing side must go, or drain_output() would never see the end of
  // the output.
  if (child_side >= 0) close(child_side);
}

// Kills and reaps a child still running, so neither a process nor a zombie outlives the object,
// and removes the files only after that.
Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  close_output();
  std::filesystem::remove(out_path_);
  std::filesystem::remove(err_path_);
}

// finished() is asked first because a reaped child's process id may already belong to another
// process. An ended but unreaped child keeps its id.
void Child::kill(int sig) {
  if (pid_ > 0 && !finished()) ::kill(pid_, sig);
}

// Does not block. When the child has ended, this call reaps it and stores its status and usage for
// wait(). A child that never started counts as finished.
bool Child::finished() {
  if (pid_ <= 0 || reaped_) return true;
  const pid_t r = wait4(pid_, &wait_status_, WNOHANG, &usage_);
  if (r == pid_) reaped_ = true;
  return reaped_;
}

void Child::close_output() {
  if (output_fd_ >= 0) close(output_fd_);
  output_fd_ = -1;
}

// Everything through the pipe or terminal until the child's side closes (a terminal then reads EIO).
void Child::drain_output() {
  if (output_fd_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(output_fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Kept in the object, so a second wait() returns the same output although the descriptor is
    // closed by then.
    piped_.append(buffer, static_cast<std::size_t>(n));
  }
  close_output();
}

// Checks every 10 ms and leaves the pipe or terminal unread meanwhile. After a timeout the child
// is already reaped, and a later wait() reports SIGKILL as its signal.
bool Child::wait_for(std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!finished()) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid_, SIGKILL);
      wait();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool Child::wait_in_kernel(const std::vector<std::string>& places, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
  while (!finished() && std::chrono::steady_clock::now() < give_up) {
    const std::string at = read_file(wchan);
    for (const std::string& place : places) {
      // Matches part of the name, so "poll" is found in "do_sys_poll".
      if (!at.empty() && at.find(place) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the poll's interval, not a wait
  }
  return false;
}

bool wait_for_bytes(const std::string& dir, const std::string& prefix, std::uintmax_t bytes, Child& child,
                    std::chrono::milliseconds limit) {
  return wait_for_bytes(
      dir, prefix, bytes, [&child] { return child.finished(); }, limit);
}

bool wait_for_bytes(const std::string& dir, const std::string& prefix, std::uintmax_t bytes,
                    const std::function<bool()>& ended, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (!ended() && std::chrono::steady_clock::now() < give_up) {
    // Error codes instead of exceptions: files may be renamed or removed while the folder is
    // listed, and a folder not there yet just means another round.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      std::error_code size_error;
      // On failure file_size() returns the largest uintmax_t, which passes the comparison with
      // `bytes`; the check of size_error after it rejects that case.
      if (it->path().filename().string().rfind(prefix, 0) == 0 &&
          std::filesystem::file_size(it->path(), size_error) >= bytes && !size_error)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the poll's interval, not a wait
  }
  return false;
}

ChildResult Child::wait() {
  ChildResult r;
  if (pid_ <= 0) return r;
  // Drained before the blocking wait4(): a program stuck writing to a full pipe would never exit.
  drain_output();
  while (!reaped_) {
    const pid_t w = wait4(pid_, &wait_status_, 0, &usage_);
    if (w == pid_ || (w < 0 && errno != EINTR)) reaped_ = true;
  }
  r.exited = WIFEXITED(wait_status_);
  r.status = r.exited ? WEXITSTATUS(wait_status_) : -1;
  r.signal = WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
  // Linux gives ru_maxrss in kilobytes, so it needs no conversion.
  r.peak_kb = usage_.ru_maxrss;
  r.out = read_file(out_path_) + piped_;
  r.err = read_file(err_path_);
  if (windows_player()) r.err = without_wine_noise(r.err);
  return r;
}

std::optional<std::pair<uid_t, gid_t>> second_user() {
  if (geteuid() != 0) return std::nullopt;
  const passwd* pw = getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
  return std::make_pair(pw->pw_uid, pw->pw_gid);
}

// `work` runs in a forked copy, so what it changes in memory, failed test expectations included,
// is lost here; only its result comes back, as the exit status. A failed fork or change of user
// gives false.
bool as_user(const std::pair<uid_t, gid_t>& user, const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(user.second) != 0 || setuid(user.first) != 0) _exit(125);
    _exit(work() ? 0 : 1);
  }
  int raw = 0;
  while (pid > 0 && waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return pid > 0 && WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// The result holds the output's text before the Child is destroyed and its files are removed.
ChildResult run_child(const ChildRequest& request) {
  Child child(request);
  return child.wait();
}

// Keeps a line with either text anywhere in it. The second catches UndefinedBehaviorSanitizer's
// messages, which read "file:line:column: runtime error: ..." and need not name the sanitizer.
std::string sanitizer_reports(const std::string& err) {
  std::string found;
  for (const std::string& line : split_lines(err)) {
    if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos)
      found += line + "\n";
  }
  return found;
}

}  // namespace testing_support
