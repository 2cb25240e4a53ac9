// Checks the manual page against the tables it is made from, the examples against the parser and the README, and
// --version.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/manpage.h"
#include "app/setup/help.h"
#include "app/setup/options.h"
#include "app/version.h"
#include "support/files.h"

namespace {

// The page's text with roff's minus signs as plain dashes.
std::string plain(std::string text) {
  // Erases the backslash and keeps the dash, so "\-\-version" becomes "--version". The search goes
  // on from the dash now standing at that place.
  for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at)) text.erase(at, 1);
  return text;
}

// The lines of one section, from its .SH line to the next.
std::vector<std::string> section(const std::vector<std::string>& page, const std::string& title) {
  // The heading itself is the first element of the result. A title that the page lacks gives an
  // empty vector.
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& line : page) {
    // Each heading decides anew, so the next one ends the section. The whole line must match, not
    // just its beginning.
    if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + title;
    if (inside) out.push_back(line);
  }
  return out;
}

// The text after a .TP entry's tag line, up to the next request that starts an entry or heading,
// with roff's escaped backslash as the backslash it prints.
std::string body_after(const std::vector<std::string>& lines, std::size_t tag) {
  std::string text;
  // ".S" covers both .SH and .SS. The lines are joined by single spaces, and a tag with nothing
  // after it gives an empty text.
  for (std::size_t i = tag + 1; i < lines.size() && lines[i] != ".TP" && lines[i].rfind(".S", 0) != 0; ++i) {
    text += (text.empty() ? "" : " ") + lines[i];
  }
  // Erases the "e" and continues behind the backslash that stays. Starting again at the backslash
  // would be wrong for "\ee": it becomes "\e", which would then match a second time.
  for (std::size_t at = text.find("\\e"); at != std::string::npos; at = text.find("\\e", at + 1)) text.erase(at + 1, 1);
  return text;
}

// Makes a table text comparable with body_after, which puts a space where the page has a line
// break.
std::string joined(std::string text) {
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// Built on the first call and shared by the tests; the date is fixed so that the title line can be
// compared exactly.
const std::vector<std::string>& page() {
  static const std::vector<std::string> lines = testing_support::split_lines(plain(app::manual_page("2026-12-24")));
  return lines;
}

}  // namespace

TEST(ManualPage, SectionsInOrderAndATitleWithTheVersion) {
  std::vector<std::string> titles;
  for (const std::string& line : page()) {
    if (line.rfind(".SH ", 0) == 0) titles.push_back(line.substr(4));
  }
  const std::vector<std::string> expected = {"NAME",  "SYNOPSIS",    "DESCRIPTION", "OPTIONS",  "KEYS",
                                             "FILES", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES", "SEE ALSO"};
  EXPECT_EQ(titles, expected);
  const std::string version = app::version_text();
  const std::string first = version.substr(0, version.find('\n'));  // "flamecube 1.0"
  // The title must be the second line of the page.
  EXPECT_EQ(page()[1], ".TH FLAMECUBE 6 \"2026-12-24\" \"" + first + "\" \"Games\"");
}

// Every option under its group's heading, in table order, each with its help text.
TEST(ManualPage, OptionsGroupedAsInHelp) {
  const std::vector<std::string> options = section(page(), "OPTIONS");
  const std::vector<app::OptionDoc> docs = app::option_docs();
  std::vector<std::string> expected;
  std::vector<std::string> found;
  // Starts as "-" and not empty, so that a first option with an empty group still opens its
  // "Information" heading.
  std::string group = "-";
  for (const app::OptionDoc& d : docs) {
    if (group != d.group) {
      group = d.group;
      std::string title = group.empty() ? "Information" : group;
      // toupper is undefined for negative values, which a plain char may hold, hence the cast to
      // unsigned char.
      title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
      expected.push_back(".SS " + title);
    }
    // Headings and option names go into one list, so the single comparison at the end covers
    // order, grouping, and missing or extra entries.
    expected.push_back(d.name);
  }
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& line = options[i];
    if (line.rfind(".SS ", 0) == 0) found.push_back(line);
    if (i > 0 && options[i - 1] == ".TP") {
      // Takes the text from "--" to the next space or quote. If neither follows, the count is huge
      // and substr stops at the end of the line.
      const std::string name =
          line.substr(line.find("--"), line.find_first_of(" \"", line.find("--")) - line.find("--"));
      found.push_back(name);
      const app::OptionDoc* doc = nullptr;
      for (const app::OptionDoc& d : docs) doc = name == d.name ? &d : doc;
      // Must stop the test here, because doc is dereferenced next.
      ASSERT_NE(doc, nullptr) << name;
      EXPECT_EQ(body_after(options, i), joined(doc->help)) << name;
      // An option without a value has an empty string here; otherwise the tag line must show the
      // value in quotes.
      if (*doc->value != '\0') {
        EXPECT_NE(line.find(std::string("\"") + doc->value + "\""), std::string::npos) << line;
      }
    }
  }
  EXPECT_EQ(found, expected);
}

TEST(ManualPage, KeysAndExitStatusesFromTheirTables) {
  const struct {
    const char* title;
    const std::vector<app::HelpRow>& rows;
  } tables[] = {{"KEYS", app::window_keys()}, {"EXIT STATUS", app::exit_statuses()}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.title);
    const std::vector<std::string> lines = section(page(), t.title);
    // Counts the entries found, so the first .TP is compared with the first table row, the second
    // with the second.
    std::size_t row = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i - 1] != ".TP") continue;
      // An extra entry on the page would index past the table, so the test stops; the count after
      // the loop catches a missing one.
      ASSERT_LT(row, t.rows.size());
      EXPECT_EQ(lines[i], std::string(".B ") + t.rows[row].what);
      EXPECT_EQ(body_after(lines, i), joined(t.rows[row].meaning));
      ++row;
    }
    EXPECT_EQ(row, t.rows.size());
  }
}

// Each example is a valid command line, the page shows it, and so does the README (through ./run.sh).
TEST(ManualPage, ExamplesParseAndMatchTheReadme) {
  const std::string readme = testing_support::read_file(std::string(FLAMECUBE_SOURCE_DIR) + "/README.md");
  const std::vector<std::string> examples = section(page(), "EXAMPLES");
  for (const app::HelpRow& e : app::examples()) {
    SCOPED_TRACE(e.what);
    std::vector<std::string> words;
    std::istringstream in(e.what);
    for (std::string w; in >> w;) words.push_back(w);
    // The pointers refer to the strings in words, which must not change from here until
    // parse_options returns. The first element is the program name, as in main.
    std::vector<const char*> argv = {"flamecube"};
    for (const std::string& w : words) argv.push_back(w.c_str());
    app::Options o;
    // An empty result means that the command line was accepted.
    EXPECT_EQ(app::parse_options(static_cast<int>(argv.size()), argv.data(), o), "");
    // The separating space belongs to args, so an example without arguments gives the bare program
    // name.
    const std::string args = *e.what != '\0' ? std::string(" ") + e.what : "";
    EXPECT_NE(readme.find("    ./run.sh" + args + (args.empty() ? " " : "")), std::string::npos);
    EXPECT_NE(std::find(examples.begin(), examples.end(), ".B \"flamecube" + args + "\""), examples.end());
  }
}

TEST(Version, NamesTheProgramAndTheLibrariesInUse) {
  const std::vector<std::string> lines = testing_support::split_lines(app::version_text());
  // One line for the program and at least one for each of the three libraries.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("flamecube ", 0), 0u);
  for (const char* lib : {"SDL ", "AdPlug ", "FFmpeg "}) {
    bool named = false;
    // The line must be longer than the name, so a library listed with nothing behind it does not
    // count.
    for (const std::string& line : lines) named = named || (line.rfind(lib, 0) == 0 && line.size() > std::strlen(lib));
    EXPECT_TRUE(named) << lib;
  }
}
