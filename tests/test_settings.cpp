// Tests of the window's remembered settings and of where its screenshots go: file format, broken
// files, paths from the XDG variables, names that never overwrite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "platform/sdl/screenshot.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts them back after it.
class Environment {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Settings, WhatIsWrittenReadsBackTheSame) {
  app::Settings s;
  s.width = 800;
  s.height = 500;
  s.has_position = true;
  s.x = -20;
  s.y = 40;
  s.fullscreen = true;
  s.volume = 30;
  s.muted = true;
  s.scaling = "integer";
  const std::string text = app::format_settings(s);
  app::Settings back;
  std::string error;
  ASSERT_TRUE(app::parse_settings(text, back, error)) << error << "\n" << text;
  EXPECT_EQ(back, s);
  EXPECT_NE(text.find("window = 800x500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("volume = 30\n"), std::string::npos) << text;
  // Nothing remembered of the window: no window or position lines, and the defaults read back.
  ASSERT_TRUE(app::parse_settings(app::format_settings({}), back, error)) << error;
  EXPECT_EQ(back, app::Settings{});
  ASSERT_TRUE(app::parse_settings("\n  # a comment\n\tvolume=  5 \r\n", back, error)) << error;
  EXPECT_EQ(back.volume, 5);
}

TEST(Settings, ABrokenOrForeignFileIsRefusedWhole) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"volume = loud\n", "line 1: bad value for volume"},
      {"volume = 101\n", "line 1: bad value for volume"},
      {"# ok\nmute = maybe\n", "line 2: bad value for mute"},
      {"window = 800\n", "line 1: bad value for window"},
      {"scaling = nearest\n", "line 1: bad value for scaling"},
      {"colour = red\n", "line 1: not a setting"},
      {"[flamecube]\n", "line 1: not a setting"},
      {"volume = 5\nvolume = 6\n", "line 2: volume a second time"},
      {std::string("volume = 5\0", 11), "not a settings file"},
      {"PNG\x89\x0d\x0a", "line 1: not a setting"},
  };
  for (const Case& c : cases) {
    app::Settings s;
    s.volume = 42;
    std::string error;
    EXPECT_FALSE(app::parse_settings(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(s.volume, 42) << "a refused file changed the settings";
  }
  std::string error;
  app::Settings s;
  EXPECT_FALSE(app::parse_settings(std::string(5000, '#'), s, error));
}

TEST(Settings, TheFileLivesUnderTheXdgConfigFolder) {
  Environment env;
  env.set("HOME", "/home/someone");
  env.set("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(app::settings_path(), "/tmp/cfg/flamecube/settings.conf");
  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(app::settings_path(), "/home/someone/.config/flamecube/settings.conf");
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(app::settings_path(), "/home/someone/.config/flamecube/settings.conf");
  env.set("HOME", std::nullopt);
  EXPECT_EQ(app::settings_path(), "");
}

TEST(Settings, LoadingIgnoresABrokenFileWithOneLineAndSavingReplacesIt) {
  const fs::path dir = testing_support::fresh_folder("settings");
  const fs::path path = dir / "flamecube" / "settings.conf";
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::load_settings(path.string()), app::Settings{});  // none yet: quietly the defaults
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  app::Settings s;
  s.volume = 70;
  std::string error;
  ASSERT_TRUE(app::save_settings(path.string(), s, error)) << error;  // the folder is made
  EXPECT_EQ(app::load_settings(path.string()).volume, 70);
  std::ofstream(path) << "volume = 70\nwidth = 3\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::load_settings(path.string()), app::Settings{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "flamecube: ignoring " + path.string() + " (line 2: not a setting)\n");
  EXPECT_FALSE(app::save_settings("/proc/flamecube/settings.conf", s, error));
  EXPECT_NE(error.find("/proc/flamecube/settings.conf"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(ScreenshotFolder, FromTheXdgVariablesOrTheUserDirsFileElseHere) {
  const fs::path dir = testing_support::fresh_folder("pictures");
  Environment env;
  env.set("HOME", (dir / "home").string());
  env.set("XDG_CONFIG_HOME", (dir / "config").string());
  env.set("XDG_PICTURES_DIR", (dir / "direct").string());
  std::string fallback;
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "direct").string());
  EXPECT_EQ(fallback, "");
  EXPECT_TRUE(fs::is_directory(dir / "direct")) << "a named folder is made";
  env.set("XDG_PICTURES_DIR", std::nullopt);
  EXPECT_EQ(plat::pictures_folder(fallback), ".");  // no user-dirs.dirs
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/My "
         "\\\"Shots\\\"\"\n";
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "home" / "My \"Shots\"").string());
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (dir / "abs").string() << "\"\n";
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "abs").string());
  // Anything but the two forms the file allows is not used.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=$(rm -rf /)\n";
  EXPECT_EQ(plat::pictures_folder(fallback), ".");
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"Pictures\"\n";
  EXPECT_EQ(plat::pictures_folder(fallback), ".");
  EXPECT_EQ(fallback, "");
  // A file where the folder should be, or below it: the current folder, and the reason said.
  std::ofstream(dir / "plain") << "x";
  for (const fs::path& named : {dir / "plain", dir / "plain" / "below"}) {
    SCOPED_TRACE(named);
    env.set("XDG_PICTURES_DIR", named.string());
    EXPECT_EQ(plat::pictures_folder(fallback), ".");
    EXPECT_EQ(fallback, "cannot use the pictures folder " + named.string() + " (Not a directory); screenshots go to " +
                            fs::current_path().string() + " instead");
  }
  fs::remove_all(dir);
}

TEST(ScreenshotNames, CarryTheProgramAndTheTimeAndNeverOverwrite) {
  const fs::path dir = testing_support::fresh_folder("shot_names");
  Environment env;
  env.set("TZ", "UTC");
  tzset();
  const std::time_t when = 1717245045;  // 2024-06-01 12:30:45 UTC
  std::string error;
  std::ofstream(dir / "flamecube-20240601-123045.png") << "someone's picture";
  const std::string second = plat::reserve_screenshot_path(dir.string(), when, error);
  EXPECT_EQ(second, (dir / "flamecube-20240601-123045-2.png").string()) << error;
  EXPECT_EQ(plat::reserve_screenshot_path(dir.string(), when, error),
            (dir / "flamecube-20240601-123045-3.png").string());
  EXPECT_EQ(testing_support::read_file((dir / "flamecube-20240601-123045.png").string()), "someone's picture");
  EXPECT_EQ(plat::reserve_screenshot_path((dir / "missing").string(), when, error), "");
  EXPECT_NE(error.find("cannot save a screenshot in " + (dir / "missing").string()), std::string::npos) << error;
  EXPECT_EQ(plat::clean_path((dir / "." / "a" / ".." / "b.png").string()), (dir / "b.png").string());
  EXPECT_EQ(plat::clean_path("./x.png"), (fs::current_path() / "x.png").string());
  env.set("TZ", std::nullopt);
  tzset();
  fs::remove_all(dir);
}

}  // namespace
