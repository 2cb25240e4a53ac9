// help: the window's keys and the exit statuses, kept in one place for every text that lists them.
#include "help.h"

namespace app {

const std::vector<HelpRow>& window_keys() {
  static const std::vector<HelpRow> rows = {
      {"Escape", "shorten the demo (each scene, then the credits' wait)"},
      {"F1, H", "show or hide the keys in the window"},
      {"P", "pause and resume (the sound fades out and in)"},
      {"M", "mute and unmute"},
      {"+, -", "volume up and down in steps of 10 %"},
      {"R", "restart from the beginning (the same seed, if one was given)"},
      {"F11, Alt+Enter", "toggle fullscreen"},
      {"F12", "save a screenshot in the pictures folder"},
      {"Tab", "show the scene, frame, frame rate and song step"},
      {"Q, Ctrl+Q", "quit, as closing the window does"},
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
