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
      {"1", "out of memory, an unreadable song file, or an output that could not be written"},
      {"2", "a bad option or value, or an output that cannot be created"},
      {"130", "stopped by SIGINT (Ctrl+C)"},
      {"143", "stopped by SIGTERM"},
  };
  return rows;
}

}  // namespace app
