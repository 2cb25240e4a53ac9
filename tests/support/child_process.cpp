// child_process: fork and exec with the child's set-up done between them; output captured in files.
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "files.h"

extern char** environ;

namespace testing_support {

namespace {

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

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  p.reserve(strings.size() + 1);
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// Between fork and exec only async-signal-safe calls: everything was prepared before the fork.
[[noreturn]] void become_child(const ChildRequest& request, const char* out, const char* err, char** argv,
                               char** envp) {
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
  if (!request.cwd.empty() && chdir(request.cwd.c_str()) != 0) _exit(126);
  const int o = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int e = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = open("/dev/null", O_RDONLY);
  if (o < 0 || e < 0 || in < 0) _exit(126);
  dup2(in, STDIN_FILENO);
  dup2(o, STDOUT_FILENO);
  dup2(e, STDERR_FILENO);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

Child::Child(const ChildRequest& request) {
  static std::atomic<int> serial{0};
  const std::string stem = (std::filesystem::path(::testing::TempDir()) /
                            ("flamecube_child_" + std::to_string(getpid()) + "_" + std::to_string(serial++)))
                               .string();
  out_path_ = stem + ".out";
  err_path_ = stem + ".err";
  std::vector<std::string> args{request.program.empty() ? std::string(FLAMECUBE_BINARY) : request.program};
  args.insert(args.end(), request.args.begin(), request.args.end());
  std::vector<std::string> env = child_environment(request);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  // Output files are opened by absolute path, so a relative cwd cannot misplace them.
  const std::string out = std::filesystem::absolute(out_path_).string();
  const std::string err = std::filesystem::absolute(err_path_).string();
  pid_ = fork();
  if (pid_ == 0) become_child(request, out.c_str(), err.c_str(), argv.data(), envp.data());
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  std::filesystem::remove(out_path_);
  std::filesystem::remove(err_path_);
}

void Child::kill(int sig) {
  if (pid_ > 0 && !finished()) ::kill(pid_, sig);
}

bool Child::finished() {
  if (pid_ <= 0 || reaped_) return true;
  const pid_t r = wait4(pid_, &wait_status_, WNOHANG, &usage_);
  if (r == pid_) reaped_ = true;
  return reaped_;
}

ChildResult Child::wait() {
  ChildResult r;
  if (pid_ <= 0) return r;
  while (!reaped_) {
    const pid_t w = wait4(pid_, &wait_status_, 0, &usage_);
    if (w == pid_ || (w < 0 && errno != EINTR)) reaped_ = true;
  }
  r.exited = WIFEXITED(wait_status_);
  r.status = r.exited ? WEXITSTATUS(wait_status_) : -1;
  r.signal = WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : 0;
  r.peak_kb = usage_.ru_maxrss;
  r.out = read_file(out_path_);
  r.err = read_file(err_path_);
  return r;
}

ChildResult run_child(const ChildRequest& request) {
  Child child(request);
  return child.wait();
}

std::string sanitizer_reports(const std::string& err) {
  std::string found;
  for (const std::string& line : split_lines(err)) {
    if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos)
      found += line + "\n";
  }
  return found;
}

std::string fresh_folder(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("flamecube_" + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
