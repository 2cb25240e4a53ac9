// help: the tables that --help, the manual page and the window's help screen print besides the options.
#pragma once

#include <vector>

namespace app {

// One row of a two-column table: a key (or a status) and what it does (or means).
struct HelpRow {
  const char* what;
  const char* meaning;  // one line, or lines joined by '\n'
};

// The window's keys, in the order the help shows them.
const std::vector<HelpRow>& window_keys();
// Every exit status the program returns.
const std::vector<HelpRow>& exit_statuses();
// Typical command lines (the arguments after the program's name) and what each does; the README shows them too.
const std::vector<HelpRow>& examples();

}  // namespace app
