// isolated_home: on Windows, every test process keeps its settings in a folder of its own (APPDATA),
// never in the user's.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class IsolatedHome : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::filesystem::path(::testing::TempDir()) / ("flamecube-home-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder_ / "appdata");
    _wputenv_s(L"APPDATA", (folder_ / "appdata").wstring().c_str());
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
