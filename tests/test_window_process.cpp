// Tests of the player program in a window of SDL's dummy video driver, as a child process: its
// frames are the headless run's, a missing sound card costs one line, signals end it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"

extern char** environ;

namespace {

using testing_support::read_file;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The player binary in the dummy window, as a child process.
class Child {
 public:
  // `env`'s variables come first, so that they win over the dummy drivers set after them.
  Child(const std::vector<std::string>& args, const std::string& out, std::vector<std::string> env = {}) {
    env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("SDL_", 0) != 0) env.emplace_back(*e);
    std::vector<std::string> argv = {FLAMECUBE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, (out + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<char*> a = testing_support::exec_vector(argv);
    const std::vector<char*> e = testing_support::exec_vector(env);
    if (posix_spawn(&pid_, FLAMECUBE_BINARY, &files, nullptr, a.data(), e.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      wait();
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) const { kill(pid_, sig); }
  // The exit status, or -1 when the child did not exit normally.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(WindowProcess, ShowsTheSameFramesAsHeadlessAndExitsZero) {
  const std::string dir = ::testing::TempDir();
  const std::vector<std::string> common = {"--scene", "object", "--scancode", "object:100:1", "--fps",
                                           "0",       "--seed", "1",          "--mute"};
  auto with = [&common](std::vector<std::string> extra) {
    extra.insert(extra.begin(), common.begin(), common.end());
    return extra;
  };
  Child window(with({"--frame-log", dir + "window.framelog"}), dir + "window.out");
  ASSERT_TRUE(window.started());
  EXPECT_EQ(window.wait(), 0);
  EXPECT_EQ(read_file(dir + "window.out.err").find("headless"), std::string::npos) << "no window was opened";
  Child headless(with({"--headless", "--frame-log", dir + "headless.framelog"}), dir + "headless.out");
  ASSERT_TRUE(headless.started());
  EXPECT_EQ(headless.wait(), 0);
  const std::string shown = read_file(dir + "window.framelog");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 180);
  EXPECT_EQ(shown, read_file(dir + "headless.framelog"));
  EXPECT_EQ(read_file(dir + "window.out"), read_file(dir + "headless.out"));  // the credits
}

TEST(WindowProcess, WithoutASoundCardOnlyThePlayersOwnLineIsOnStandardError) {
  const std::string out = ::testing::TempDir() + "alsa.out";
  Child child({"--scene", "none", "--scale", "1", "--seed", "1"}, out, {"SDL_AUDIODRIVER=alsa"});
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.wait(), 0);
  const std::string err = read_file(out + ".err");
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("flamecube: ", 0), 0u) << line;
}

TEST(WindowProcess, SignalsMidSceneEndTheRunAtOnce) {
  struct Case {
    int sig;
    int status;
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    const std::string out = ::testing::TempDir() + "signalled.out";
    Child child({"--scene", "object", "--scale", "1", "--seed", "3"}, out);
    ASSERT_TRUE(child.started());
    std::this_thread::sleep_for(1s);  // well inside the 67 s scene
    const auto sent = Clock::now();
    child.signal(c.sig);
    EXPECT_EQ(child.wait(), c.status) << read_file(out + ".err");
    // Not a timing check: the run must not play on to the scene's end (a minute away); the bound is
    // loose enough for a loaded machine under the sanitizers. The latency itself is a benchmark's.
    EXPECT_LT(Clock::now() - sent, 5s);
    EXPECT_EQ(read_file(out), "");  // the credits were not reached
  }
}

}  // namespace
