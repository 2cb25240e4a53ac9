// Tests of the window's remembered settings and of where its screenshots go: file format, broken
// files, paths from the XDG variables, names that never overwrite.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
  // Remembers the present value before changing it. An empty optional as the new value removes the
  // variable, which is different from setting it to an empty text.
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    // Copies the text into a string, because the pointer from getenv may no longer be valid once
    // setenv or unsetenv has run. A variable that was not set is saved as nullopt, so that it can
    // be removed again later.
    saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // Undoes the changes even when a failed ASSERT leaves the test early.
  ~Environment() {
    // Goes from newest to oldest, because one name may have been set several times. The entry
    // saved first holds the value from before the test, so it must be written last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // One entry per call of set, in call order, with the value the variable had just before that
  // call.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Settings, WhatIsWrittenReadsBackTheSame) {
  // The values are chosen to be unlike the defaults where it counts, so a field lost in writing or
  // reading makes the comparison fail. The negative x also tests that a sign survives.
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
  s.crt = "off";
  s.crt_mask = "shadow";
  const std::string text = app::format_settings(s);
  app::Settings back;
  std::string error;
  ASSERT_TRUE(app::parse_settings(text, back, error)) << error << "\n" << text;
  EXPECT_EQ(back, s);
  EXPECT_NE(text.find("window = 800x500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("volume = 30\n"), std::string::npos) << text;
  // Nothing remembered of the window: no window or position lines, and the defaults read back.
  ASSERT_TRUE(app::parse_settings(app::format_settings({}), back, error)) << error;
  // back still holds the values of the first round trip, so this equality also shows that a
  // setting absent from the text returns to its default.
  EXPECT_EQ(back, app::Settings{});
  // Blank lines, indented comments, tabs, missing or extra spaces around the equals sign and a
  // carriage return at the end are all accepted.
  ASSERT_TRUE(app::parse_settings("\n  # a comment\n\tvolume=  5 \r\n", back, error)) << error;
  EXPECT_EQ(back.volume, 5);
}

TEST(Settings, AForeignFileIsRefusedWhole) {
  struct Case {
    std::string text;
    const char* error;
  };
  // One unknown line condemns the whole file, even after a good one, as in the second row. The
  // explicit length 11 keeps the zero byte in the string, where a plain literal would end before
  // it. The 5000 '#' would pass as a comment line, so it is their number that gets them refused.
  const Case cases[] = {
      {"colour = red\n", "line 1: not a setting"},
      {"volume = 5\n[flamecube]\n", "line 2: not a setting"},
      {"root:x:0:0:root:/root:/bin/bash\n", "line 1: not a setting"},
      {std::string("volume = 5\0", 11), "not a settings file"},
      {"PNG\x89\x0d\x0a", "line 1: not a setting"},
      {std::string(5000, '#'), "not a settings file"},
  };
  for (const Case& c : cases) {
    app::Settings s;
    // A value that is neither the default nor in any of the texts, so both a reset and a partly
    // applied file would show.
    s.volume = 42;
    std::string error;
    EXPECT_FALSE(app::parse_settings(c.text, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(s.volume, 42) << "a refused file changed the settings";
  }
}

// A known name with a bad value costs just that line, unlike an unknown name, which refuses the
// file. A bad line does not use up its name: after "volume = loud" the 30 still counts, and the 40
// that follows is the repeat, so the first good value wins.
TEST(Settings, ABadLineOfOursIsSkippedAloneAndTheOthersCount) {
  struct Case {
    std::string text;
    std::vector<std::string> skipped;
  };
  const Case cases[] = {
      {"window = 1x1\nvolume = 30\nmute = yes\n", {"line 1: bad value for window"}},
      {"window = 20000x20000\nvolume = 30\nmute = yes\n", {"line 1: bad value for window"}},
      {"volume = loud\nvolume = 30\nmute = yes\nvolume = 40\n",
       {"line 1: bad value for volume", "line 4: volume a second time"}},
      {"# ok\nvolume = 30\nmute = maybe\nmute = yes\n", {"line 3: bad value for mute"}},
      {"volume = 30\nposition = 1,x\nscaling = nearest\nmute = yes\n",
       {"line 2: bad value for position", "line 3: bad value for scaling"}},
      {"crt = yes\nvolume = 30\ncrt-mask = slot\n", {"line 1: bad value for crt", "line 3: bad value for crt-mask"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app::Settings s;
    std::string error;
    std::vector<std::string> skipped;
    // Parsing still succeeds when lines are skipped; the optional last argument collects the
    // reasons, in line order.
    ASSERT_TRUE(app::parse_settings(c.text, s, error, &skipped)) << error;
    EXPECT_EQ(skipped, c.skipped);
    // Each text has one good "volume = 30", placed before or after the bad lines, so this shows
    // that reading went on past them.
    EXPECT_EQ(s.volume, 30);
    // Width 0 means no window size is remembered. The checks from here on see that a rejected
    // value left the default in place.
    EXPECT_EQ(s.width, 0);
    EXPECT_FALSE(s.has_position);
    EXPECT_EQ(s.scaling, "sharp");
    EXPECT_EQ(s.crt, "auto");
    EXPECT_EQ(s.crt_mask, "grille");
  }
  app::Settings s;
  std::string error;
  // Called without the list of skipped lines, which may be left out; the parse still succeeds and
  // still reaches the mute on the next line.
  ASSERT_TRUE(app::parse_settings("volume = 101\nmute = yes\n", s, error)) << error;
  EXPECT_EQ(s.volume, 100);
  EXPECT_TRUE(s.muted) << "a bad volume dropped the mute";
}

// Writing pulls numbers into range, while reading rejects those outside it. Without that, a 1x1
// window would be saved and then skipped as a bad value at the next start; instead it is written
// as 64x64.
TEST(Settings, WhatIsSavedIsWhatTheLoaderAccepts) {
  struct Case {
    int w, h, x, y, volume;
    const char* window;
    const char* position;
  };
  // Every number is limited by itself: 800x40 keeps its width and has just the height raised to
  // 64. Sizes stay within 64 to 16384 and positions within -65536 to 65536.
  const Case cases[] = {
      {1, 1, 0, 0, 50, "window = 64x64\n", "position = 0,0\n"},
      {20000, 20000, -100000, 100000, 150, "window = 16384x16384\n", "position = -65536,65536\n"},
      {800, 40, 5, 5, -3, "window = 800x64\n", "position = 5,5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    app::Settings s;
    s.width = c.w;
    s.height = c.h;
    s.has_position = true;
    s.x = c.x;
    s.y = c.y;
    s.volume = c.volume;
    s.muted = true;
    // Neither this name nor the crt value below is a known one; after the round trip both must
    // read back as the defaults, without a skipped line.
    s.scaling = "bogus";
    s.crt = "maybe";
    const std::string text = app::format_settings(s);
    EXPECT_NE(text.find(c.window), std::string::npos) << text;
    EXPECT_NE(text.find(c.position), std::string::npos) << text;
    app::Settings back;
    std::string error;
    std::vector<std::string> skipped;
    ASSERT_TRUE(app::parse_settings(text, back, error, &skipped)) << error;
    // The real point of the round trip: the loader finds nothing to complain about in what the
    // program wrote itself.
    EXPECT_EQ(skipped, std::vector<std::string>{}) << text;
    EXPECT_EQ(back.volume, std::clamp(c.volume, 0, 100));
    EXPECT_TRUE(back.muted);
    EXPECT_EQ(back.scaling, "sharp");
    EXPECT_EQ(back.crt, "auto");
  }
}

TEST(Settings, TheFileLivesUnderTheXdgConfigFolder) {
  // Puts HOME and XDG_CONFIG_HOME back when the test ends, so later tests in this process see the
  // real ones.
  Environment env;
  env.set("HOME", "/home/someone");
  env.set("XDG_CONFIG_HOME", "/tmp/cfg");
  EXPECT_EQ(app::settings_path(), "/tmp/cfg/flamecube/settings.conf");
  // The XDG rules allow absolute paths only, so a relative one counts as not set and the path
  // falls back to .config under HOME.
  env.set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(app::settings_path(), "/home/someone/.config/flamecube/settings.conf");
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(app::settings_path(), "/home/someone/.config/flamecube/settings.conf");
  env.set("HOME", std::nullopt);
  EXPECT_EQ(app::settings_path(), "");
}

TEST(Settings, LoadingSaysOnceWhatItIgnoresAndSavingReplacesOnlyAFileOfOurs) {
  const fs::path dir = testing_support::fresh_folder("settings");
  // The inner folder does not exist yet, so the first save has to create it.
  const fs::path path = dir / "flamecube" / "settings.conf";
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::load_settings(path.string()), app::Settings{});  // none yet: quietly the defaults
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  app::Settings s;
  s.volume = 70;
  std::string error;
  ASSERT_TRUE(app::save_settings(path.string(), s, error)) << error;  // the folder is made
  EXPECT_EQ(app::load_settings(path.string()).volume, 70);
  // A bad value of ours: that line alone is ignored, and the file is ours to replace.
  std::ofstream(path) << "volume = 70\nwindow = 1x1\nmute = yes\nvolume = 5\n";
  testing::internal::CaptureStderr();
  // The stream that wrote the file was a temporary, closed and flushed at the end of its
  // statement, so the loader sees the full text.
  const app::Settings loaded = app::load_settings(path.string());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "flamecube: ignoring line 2: bad value for window of " + path.string() + " and 1 more line\n");
  EXPECT_EQ(loaded.volume, 70);
  EXPECT_TRUE(loaded.muted);
  ASSERT_TRUE(app::save_settings(path.string(), loaded, error)) << error;
  EXPECT_EQ(app::load_settings(path.string()), loaded);
  // Not ours: ignored whole, and kept as it is.
  std::ofstream(path) << "volume = 70\nwidth = 3\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::load_settings(path.string()), app::Settings{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "flamecube: ignoring " + path.string() + " (line 2: not a setting)\n");
  // Saving looks at the file already there and refuses when it is not ours, giving the same reason
  // as loading did.
  EXPECT_FALSE(app::save_settings(path.string(), s, error));
  EXPECT_EQ(error, "not saving settings to " + path.string() + " (line 2: not a setting)");
  EXPECT_EQ(testing_support::read_file(path.string()), "volume = 70\nwidth = 3\n");
  // Folders cannot be created under /proc, so this save fails in making the path, and the error
  // must name the file.
  EXPECT_FALSE(app::save_settings("/proc/flamecube/settings.conf", s, error));
  EXPECT_NE(error.find("/proc/flamecube/settings.conf"), std::string::npos) << error;
  fs::remove_all(dir);
}

// What may lie where the settings file goes, each a fixture in the test's own folder: read where
// it can be, said once when it is ignored, and never replaced, written through or waited on.
TEST(Settings, NothingButAFileOfOursIsEverReplaced) {
  const fs::path base = testing_support::fresh_folder("settings_kept");
  const fs::path dir = base / "fixtures";
  fs::create_directories(dir);
  const std::string ours = "# flamecube\nvolume = 20\nmute = yes\n";
  std::ofstream(dir / "ours.conf") << ours;
  std::ofstream(dir / "passwd") << "root:x:0:0:root:/root:/bin/bash\n";
  {
    // The inner block closes the stream, and so writes out the last of the data, before the file
    // is copied as a fixture.
    std::ofstream big(dir / "big");
    const std::string line = "volume = 20\n";
    // 10 MiB divided by the 12 bytes of a line gives 873813 lines. Each one is valid by itself, so
    // the file's size has to be what gets it refused.
    for (int i = 0; i < 10 * 1024 * 1024 / static_cast<int>(line.size()); ++i) big << line;
  }
  std::ofstream(dir / "binary", std::ios::binary) << "\x89PNG\r\n\x1a\n";
  // The length 24 is 12 bytes for the first line, 1 for the zero byte and 11 for the last line;
  // without it the text would stop at the zero.
  std::ofstream(dir / "nul", std::ios::binary) << std::string("volume = 20\n\0mute = yes\n", 24);
  // Holds a user and a group id to give a file to, or nothing, in which case that fixture is left
  // out below.
  const auto other = testing_support::second_user();
  struct Case {
    const char* name;
    // Creates the fixture at the given path and returns false if that failed, which ends the test
    // rather than checking the wrong thing.
    std::function<bool(const fs::path&)> make;
    // 20 when the file is read as ours, 100, the default, when it is ignored or there is nothing
    // to read.
    int volume;          // what loading it gives
    const char* loaded;  // what loading says, after "ignoring PATH "; "" nothing
    const char* why;     // why saving is refused
  };
  // Returns a maker for one fixture. It keeps dir by reference, so it may be used only while dir
  // is alive, as it is throughout this test.
  const auto link_to = [&dir](const char* fixture) {
    return [&dir, fixture](const fs::path& p) { return ::symlink((dir / fixture).c_str(), p.c_str()) == 0; };
  };
  const auto copy_of = [&dir](const char* fixture, mode_t mode) {
    return [&dir, fixture, mode](const fs::path& p) {
      return fs::copy_file(dir / fixture, p) && ::chmod(p.c_str(), mode) == 0;
    };
  };
  // Loading and saving treat links differently: a link to our own file is read and gives 20, yet
  // saving over it is refused. A link to nothing loads quietly, like a file that is not there.
  std::vector<Case> cases = {
      {"link-to-ours", link_to("ours.conf"), 20, "", "a link"},
      {"link-to-passwd", link_to("passwd"), 100, "(line 1: not a setting)", "a link"},
      {"link-to-nothing", link_to("missing"), 100, "", "a link"},
      {"read-only", copy_of("ours.conf", 0444), 20, "", "read-only"},
      {"big", copy_of("big", 0644), 100, "(not a settings file)", "not a settings file"},
      {"binary", copy_of("binary", 0644), 100, "(line 1: not a setting)", "line 1: not a setting"},
      {"nul", copy_of("nul", 0644), 100, "(not a settings file)", "not a settings file"},
      {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, 100, "(not a regular file)",
       "not a regular file"},
      {"folder", [](const fs::path& p) { return fs::create_directory(p); }, 100, "(not a regular file)",
       "not a regular file"},
  };
  if (other) {
    cases.push_back({"another-users",
                     [&](const fs::path& p) {
                       return fs::copy_file(dir / "ours.conf", p) &&
                              ::chown(p.c_str(), other->first, other->second) == 0;
                     },
                     20, "", "another user's file"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, so the listing at the end can show exactly what a save left behind.
    const fs::path path = base / c.name / "settings.conf";
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(c.make(path));
    // symlink_status looks at the link itself, where status would follow it, so a link replaced by
    // a plain file would be noticed.
    const auto before = fs::symlink_status(path).type();
    const auto bytes = [&path] {  // a FIFO is not read here either
      // Opening a FIFO for reading blocks until something writes to it, so the contents are read
      // for regular files alone. The check follows links, so for them these are the target's
      // bytes.
      return fs::is_regular_file(path) ? testing_support::read_file(path.string()) : "";
    };
    const std::string before_bytes = bytes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(app::load_settings(path.string()).volume, c.volume);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, *c.loaded == '\0' ? "" : "flamecube: ignoring " + path.string() + " " + c.loaded + "\n");
    app::Settings changed;
    // Differs from the 20 in the fixtures, so a save that went through after all would change the
    // bytes compared below.
    changed.volume = 90;
    std::string error;
    EXPECT_FALSE(app::save_settings(path.string(), changed, error));
    EXPECT_EQ(error, "not saving settings to " + path.string() + " (" + c.why + ")");
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    EXPECT_EQ(bytes(), before_bytes);
    // The settings file must be the only name there, so a refused save may not leave a temporary
    // file either.
    EXPECT_EQ(testing_support::folder_names(path.parent_path().string()), std::vector<std::string>{"settings.conf"});
  }
  // The two files that links pointed to are checked directly, as a write through a link would have
  // changed them.
  EXPECT_EQ(testing_support::read_file((dir / "ours.conf").string()), ours);
  EXPECT_EQ(testing_support::read_file((dir / "passwd").string()), "root:x:0:0:root:/root:/bin/bash\n");
  fs::remove_all(base);
}

TEST(ScreenshotFolder, FromTheXdgVariablesOrTheUserDirsFileElseHere) {
  const fs::path dir = testing_support::fresh_folder("pictures");
  Environment env;
  // HOME and the config folder point into the test's own folder, so the real user's user-dirs.dirs
  // plays no part.
  env.set("HOME", (dir / "home").string());
  env.set("XDG_CONFIG_HOME", (dir / "config").string());
  env.set("XDG_PICTURES_DIR", (dir / "direct").string());
  std::string fallback;
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "direct").string());
  EXPECT_EQ(fallback, "");
  EXPECT_TRUE(fs::is_directory(dir / "direct")) << "a named folder is made";
  // With the variable gone, the user-dirs.dirs file in the config folder is asked next; it has not
  // been written yet.
  env.set("XDG_PICTURES_DIR", std::nullopt);
  EXPECT_EQ(plat::pictures_folder(fallback), ".");  // no user-dirs.dirs
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/My "
         "\\\"Shots\\\"\"\n";
  // $HOME is replaced by its value and the escaped quotes become plain ones, so the folder's name
  // is My "Shots".
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "home" / "My \"Shots\"").string());
  // Opening the file for writing empties it first, so the earlier entry is gone and this absolute
  // path stands alone.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"" << (dir / "abs").string() << "\"\n";
  EXPECT_EQ(plat::pictures_folder(fallback), (dir / "abs").string());
  // Anything but the two forms the file allows is not used.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=$(rm -rf /)\n";
  // The value is not in quotes and is not run as a shell would run it; the entry is passed over
  // and the current folder is used.
  EXPECT_EQ(plat::pictures_folder(fallback), ".");
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"Pictures\"\n";
  // Quoted, but neither absolute nor starting with $HOME, so it is not used either.
  EXPECT_EQ(plat::pictures_folder(fallback), ".");
  // Finding no usable entry is not worth a message; the text is for a folder that was named but
  // cannot be used, as below.
  EXPECT_EQ(fallback, "");
  // A file where the folder should be, or below it: the current folder, and the reason said.
  std::ofstream(dir / "plain") << "x";
  // The first path is itself a file and the second would lie inside that file. Both fail with the
  // same system error, whose text ends up in the message.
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
  // Makes the C library read the changed TZ, so that the time in the names comes out as UTC on any
  // machine.
  tzset();
  const std::time_t when = 1717245045;  // 2024-06-01 12:30:45 UTC
  std::string error;
  // Takes the name the first screenshot would get, so the next one has to move on to the ending
  // -2.
  std::ofstream(dir / "flamecube-20240601-123045.png") << "someone's picture";
  const std::string second = plat::reserve_screenshot_path(dir.string(), when, error);
  EXPECT_EQ(second, (dir / "flamecube-20240601-123045-2.png").string()) << error;
  // The same moment again gives -3, which shows that the call before created its file and did not
  // merely work out a free name. That is what keeps two screenshots in one second apart.
  EXPECT_EQ(plat::reserve_screenshot_path(dir.string(), when, error),
            (dir / "flamecube-20240601-123045-3.png").string());
  EXPECT_EQ(testing_support::read_file((dir / "flamecube-20240601-123045.png").string()), "someone's picture");
  // Unlike the pictures folder, a missing folder is not created here: the call returns no path and
  // explains why in error.
  EXPECT_EQ(plat::reserve_screenshot_path((dir / "missing").string(), when, error), "");
  EXPECT_NE(error.find("cannot save a screenshot in " + (dir / "missing").string()), std::string::npos) << error;
  // The folder "a" does not exist, so "a/.." has to be resolved from the text of the path alone.
  EXPECT_EQ(plat::clean_path((dir / "." / "a" / ".." / "b.png").string()), (dir / "b.png").string());
  // A relative path is completed with the current folder, so the user can be told where the file
  // really is.
  EXPECT_EQ(plat::clean_path("./x.png"), (fs::current_path() / "x.png").string());
  // Drops UTC, and the tzset after it makes the library notice; env then puts back the variable's
  // earlier value as the test ends.
  env.set("TZ", std::nullopt);
  tzset();
  fs::remove_all(dir);
}

}  // namespace
