// isolated_home: every test process, and every player it starts, keeps its settings and screenshots
// in a folder of its own, never in the user's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class IsolatedHome : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / ("flamecube-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (folder_ / "pictures").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

 private:
  std::filesystem::path folder_;
};

::testing::Environment* const kIsolatedHome = ::testing::AddGlobalTestEnvironment(new IsolatedHome);

}  // namespace
