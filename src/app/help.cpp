// help: the window's keys and the exit statuses, kept in one place for every text that lists them.
#include "help.h"

namespace app {

const std::vector<HelpRow>& window_keys() {
  static const std::vector<HelpRow> rows = {
      {"Escape", "shorten the demo (each scene, then the credits' wait)"},
      {"F11, Alt+Enter", "toggle fullscreen"},
      {"F12", "save a screenshot"},
      {"P", "pause and resume"},
      {"Tab", "show the scene, frame, frame rate and song step"},
  };
  return rows;
}

const std::vector<HelpRow>& exit_statuses() {
  static const std::vector<HelpRow> rows = {
      {"0", "the run ended normally (or was closed from the window)"},
      {"1", "the run failed: out of memory, or an output (standard\noutput too) could not be written"},
      {"2",
       "nothing was done: a bad option or value, an unreadable\nor short song file, an output that cannot be "
       "created\n(a folder, a missing or unwritable folder), or two\noutputs naming one file"},
      {"129", "stopped by SIGHUP (the terminal closed)"},
      {"130", "stopped by SIGINT (Ctrl+C)"},
      {"143", "stopped by SIGTERM\n(after 1, 129, 130 or 143 no unfinished file is left)"},
  };
  return rows;
}

}  // namespace app
