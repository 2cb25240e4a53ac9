// Tests of the command line: accepted forms, rejected ones and the lines that name them.
#include <gtest/gtest.h>

#include <vector>

#include "app/setup/help.h"
#include "app/setup/options.h"
#include "platform/common/stop.h"

namespace {

// Puts a program name in slot 0, where a command line carries it, so each case lists only its own
// arguments. The vector is taken by value, so the insertion never reaches the caller's list. No
// null pointer follows the last entry: the count passed is the only bound on the array. The result
// is the error message, empty when everything was accepted.
std::string parse(std::vector<const char*> args, app::Options& o) {
  args.insert(args.begin(), "flamecube");
  return app::parse_options(static_cast<int>(args.size()), args.data(), o);
}

}  // namespace

// Mixes the two spellings, a value as the next argument and a value after an equals sign, in one
// command line, so a mistake in how many arguments an option consumes would shift everything after
// it.
TEST(Options, AcceptsTheDocumentedForms) {
  app::Options o;
  ASSERT_EQ(parse({"--headless",     "--fps",       "50",
                   "--seed=77",      "--scene",     "object",
                   "--frame-log",    "f.log",       "--scancode",
                   "object:12:1",    "--scancode",  "wait:3:129",
                   "--video-size",   "3840x2400",   "--opl-core",
                   "woody",          "--waveforms", "off",
                   "--wav",          "-",           "--opl-log=--odd-name",
                   "--video-chroma", "444"},
                  o),
            "");
  EXPECT_EQ(o.wav, "-");  // standard output
  // Only the equals form can carry a value that looks like an option; as a separate argument it
  // would be refused, as the --wav -x case below shows. A lone dash is exempt from that rule.
  EXPECT_EQ(o.opl_log, "--odd-name");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.fps, 50);
  EXPECT_TRUE(o.seeded);
  EXPECT_EQ(o.seed, 77);
  EXPECT_EQ(o.scene, "object");
  EXPECT_EQ(o.frame_log, "f.log");
  // Stops the test here on a wrong count, since the lines below index both entries. The option may
  // be repeated, and its entries keep their command-line order: object:12:1 comes first, with
  // stage object and position 12.
  ASSERT_EQ(o.scancodes.size(), 2u);
  EXPECT_EQ(o.scancodes[0].stage, "object");
  EXPECT_EQ(o.scancodes[0].at, 12u);
  EXPECT_EQ(o.scancodes[1].code, 129);
  EXPECT_EQ(o.video_width, 3840);  // the largest size
  EXPECT_EQ(o.video_height, 2400);
  EXPECT_TRUE(o.video_size_given);
  EXPECT_EQ(o.video_chroma, "444");
  EXPECT_EQ(o.opl_core, "woody");
  EXPECT_FALSE(o.waveforms);
}

TEST(Options, RejectsWithOneLineNamingTheProblem) {
  struct Case {
    std::vector<const char*> args;
    const char* message;
  };
  // Several values sit just outside a limit: 65536 is one past the last seed, while 3842x2400 and
  // 3840x2402 are even and exceed one dimension each, so only the size limit can refuse them.
  // 641x480 is within the limits and fails for being odd.
  const Case cases[] = {
      {{"--bogus"}, "unknown option: --bogus"},
      {{"--fps"}, "option --fps needs a value"},
      {{"--fps", "fast"}, "bad value for --fps: fast (expected 0 to 1000)"},
      {{"--fps", "-1"}, "bad value for --fps: -1 (expected 0 to 1000)"},
      {{"--seed", "65536"}, "bad value for --seed: 65536 (expected 0 to 65535)"},
      {{"--scene", "credits"}, "bad value for --scene: credits (expected all, picture, object or none)"},
      {{"--scancode", "object:x:1"},
       "bad value for --scancode: object:x:1 (expected S:N:CODE, S picture, object or wait, CODE 0 to 255)"},
      {{"--scancode", "menu:1:1"},
       "bad value for --scancode: menu:1:1 (expected S:N:CODE, S picture, object or wait, CODE 0 to 255)"},
      {{"--headless=yes"}, "option --headless takes no value"},
      {{"--video-size", "641x480"}, "bad value for --video-size: 641x480 (expected WxH, even, 16x16 to 3840x2400)"},
      {{"--video-size", "3842x2400"}, "bad value for --video-size: 3842x2400 (expected WxH, even, 16x16 to 3840x2400)"},
      {{"--video-size", "3840x2402"}, "bad value for --video-size: 3840x2402 (expected WxH, even, 16x16 to 3840x2400)"},
      {{"--video-chroma", "422"}, "bad value for --video-chroma: 422 (expected 420 or 444)"},
      {{"--crt", "yes"}, "bad value for --crt: yes (expected auto, on or off)"},
      {{"--crt-mask", "slot"}, "bad value for --crt-mask: slot (expected grille or shadow)"},
      {{"--opl-core", "fm"}, "bad value for --opl-core: fm (expected nuked, woody, mame or ken)"},
      {{"--waveforms", "yes"}, "bad value for --waveforms: yes (expected on or off)"},
      {{"--frame-log", ""}, "bad value for --frame-log:  (expected a name)"},
      // A forgotten value does not swallow the next option.
      {{"--frame-log", "--headless"},
       "option --frame-log needs a value, not the option --headless; write --frame-log=--headless to mean a value "
       "of that name"},
      {{"--wav", "-x"}, "option --wav needs a value, not the option -x; write --wav=-x to mean a value of that name"},
  };
  for (const Case& c : cases) {
    // A new object per case keeps what one command line stored from reaching the next.
    app::Options o;
    EXPECT_EQ(parse(c.args, o), c.message);
  }
}

TEST(Options, TheExitStatusTableListsEveryStatusAndHelpShowsIt) {
  std::vector<std::string> listed;
  for (const app::HelpRow& r : app::exit_statuses()) listed.emplace_back(r.what);
  // Compared as whole vectors, so the table's order counts as well as its entries.
  const std::vector<std::string> returned = {"0",
                                             "1",
                                             "2",
                                             std::to_string(plat::kStatusHangUp),
                                             std::to_string(plat::kStatusInterrupted),
                                             std::to_string(plat::kStatusTerminated),
                                             std::to_string(plat::kStatusBreak)};
  EXPECT_EQ(listed, returned);
  const std::string help = app::usage_text();
  // The newline and the two-space indent tie the match to the start of a table row, so the same
  // number elsewhere in the text does not satisfy it.
  EXPECT_NE(help.find("exit status:\n  0 "), std::string::npos);
  EXPECT_NE(help.find("\n  129 "), std::string::npos);
}

// The page's address: its keys are options of the same table, read by the same rules, with the
// same messages; a key the table does not know, or one given twice, is refused too.
TEST(Options, TheAddressReadsItsKeysWithTheTable) {
  const struct {
    // Given with or without the leading question mark. Escapes are decoded before values are
    // checked: %63 is c, so pi%63ture reads as picture, and a plus becomes a space, so +7 arrives
    // as " 7" and is refused.
    const char* search;
    std::vector<std::string> errors;
    const char* scene;
    int seed;  // -1: not seeded
    const char* core;
    int fps;
    bool mute;
  } cases[] = {
      {"", {}, "all", -1, "nuked", 35, false},
      {"?seed=1&scene=object&fps=50&core=woody&mute", {}, "object", 1, "woody", 50, true},
      {"seed=65535&mute=off&core=ken", {}, "all", 65535, "ken", 35, false},
      {"?mute=yes&scene=pi%63ture&seed=+7",
       {"bad value for seed: \" 7\" (expected 0 to 65535)"},
       "picture",
       -1,
       "nuked",
       35,
       true},
      {"?seed=70000&scene=intro&mute=maybe&sede=1&fps=1&fps=2",
       {"bad value for seed: \"70000\" (expected 0 to 65535)",
        "bad value for scene: \"intro\" (expected all, picture, object or none)",
        "bad value for mute: \"maybe\" (expected on or off)",
        "unknown address key \"sede\" (known: fps, seed, scene, core, mute, crt, crt-mask)",
        "fps is given more than once"},
       "intro",
       -1,
       "nuked",
       35,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    app::Options o;
    // The list is compared in order, so messages must follow the order of the keys in the address.
    EXPECT_EQ(app::parse_address(app::query_pairs(c.search), o), c.errors);
    // A row with a single error goes on: the refused " 7" must leave the options unseeded while
    // the scene and mute beside it still take effect.
    if (c.errors.size() > 1) continue;  // a refused choice is no choice
    EXPECT_EQ(o.scene, c.scene);
    EXPECT_EQ(o.seeded, c.seed >= 0);
    if (c.seed >= 0) {
      EXPECT_EQ(o.seed, c.seed);
    }
    EXPECT_EQ(o.opl_core, c.core);
    EXPECT_EQ(o.fps, c.fps);
    EXPECT_EQ(o.mute, c.mute);
  }
}
