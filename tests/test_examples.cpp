// Every headless example of the README and of the manual page that makes files, run as typed in a fresh folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/setup/help.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRequest;
using testing_support::ChildResult;

// "--headless ..." from "    ./run.sh --headless ...   # comment", without the comment; "" for
// other lines, and for those that pipe (they make no file of their own).
std::string readme_example(const std::string& line) {
  const std::string prompt = "    ./run.sh --headless";
  if (line.rfind(prompt, 0) != 0 || line.find('|') != std::string::npos) return "";
  // The prompt has 23 characters and its last 10 are the option itself, so the cut at 13 keeps
  // "--headless" as the first word.
  std::string command = line.substr(prompt.size() - std::string("--headless").size());
  command = command.substr(0, command.find('#'));
  while (!command.empty() && std::isspace(static_cast<unsigned char>(command.back())) != 0) command.pop_back();
  return command;
}

// The README's and the manual page's examples, once each, in the order they are first shown.
std::vector<std::string> examples() {
  std::vector<std::string> found;
  const auto add = [&found](const std::string& command) {
    // A linear search keeps the order of first showing, which a sorted set would lose; the empty
    // string marks a line without an example.
    if (!command.empty() && std::find(found.begin(), found.end(), command) == found.end()) found.push_back(command);
  };
  for (const std::string& line : testing_support::read_lines(std::string(FLAMECUBE_SOURCE_DIR) + "/README.md"))
    add(readme_example(line));
  for (const app::HelpRow& e : app::examples()) {
    const std::string command = e.what;
    if (command.rfind("--headless", 0) == 0) add(command);
  }
  return found;
}

// GoogleTest wants unique names of letters, digits and underscores, so each run of other
// characters becomes one underscore and leading ones vanish: "--headless --video demo.mp4" gives
// "headless_video_demo_mp4". Commands that differ only in punctuation would collide.
std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
}

class Examples : public ::testing::TestWithParam<std::string> {};

// Guards the extraction itself: if the README's layout changed and examples were no longer
// recognised, the parameterised test would just run fewer cases without failing.
TEST(Examples, TheReadmeAndTheManualPageShowHeadlessRuns) {
  const std::vector<std::string> found = examples();
  EXPECT_GE(found.size(), 5u);
  for (const char* wanted : {"--video demo.mp4", "--png-dir frames/", "--frame-log f.txt"}) {
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [wanted](const std::string& e) {
      return e.find(wanted) != std::string::npos;
    })) << wanted;
  }
}

TEST_P(Examples, RunsAsTypedInAFreshFolder) {
  ChildRequest request;
  std::istringstream words(GetParam());
  for (std::string w; words >> w;) {
    // The words are split at white space and passed without a shell, so quotes, variables or
    // wildcards would reach the program unexpanded and the run would differ from the typed one.
    ASSERT_EQ(w.find_first_of("'\"$\\*?"), std::string::npos) << "an example the shell would rewrite: " << w;
    request.args.push_back(w);
  }
  // Relative output names land in this empty folder, so its listing afterwards is exactly what the
  // run left.
  request.cwd = testing_support::fresh_folder("example");
  const ChildResult r = testing_support::run_child(request);
  EXPECT_TRUE(r.exited && r.status == 0) << (r.exited ? "status " + std::to_string(r.status) : "killed") << "\n"
                                         << r.err;
  const std::vector<std::string> made = testing_support::folder_names(request.cwd);
  EXPECT_FALSE(made.empty()) << "it made no file";
  for (const std::string& name : made) EXPECT_NE(name.front(), '.') << "a temporary file left: " << name;
  fs::remove_all(request.cwd);
}

// The list is built when the tests are registered, before any of them runs, so the README must be
// readable at its source path by then.
INSTANTIATE_TEST_SUITE_P(ReadmeAndManual, Examples, ::testing::ValuesIn(examples()), test_name);

}  // namespace
