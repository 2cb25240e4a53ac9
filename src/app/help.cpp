// help: the window's keys, the exit statuses and the examples, kept in one place for every text that lists them.
#include "help.h"

namespace app {

// Holds three fixed tables of pairs, a term and its meaning, that other code turns into text. Each
// function builds its table on the first call and returns a reference to that one copy, so callers
// share it and need not copy it. Rows keep the order written here. manual_page() reads all three
// tables, so a changed row changes the page too.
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
      {"Q, Ctrl+Q", "quit, as closing the window does (the captures end there)"},
  };
  return rows;
}

// A meaning may hold newlines as fixed line breaks. roff() turns each into a space for the manual
// page, so a break must stand where a space belongs.
const std::vector<HelpRow>& exit_statuses() {
  static const std::vector<HelpRow> rows = {
      {"0",
       "the run ended normally, or was closed from the window\nor with Q: then every capture is completed, "
       "holding\nthe "
       "run up to that moment, and standard error says so"},
      {"1",
       "the run failed: out of memory, an output (standard\noutput too) could not be written, or the window's\n"
       "display was lost"},
      {"2",
       "nothing was done: a bad option or value, an unreadable\nor short song file, an output that cannot be "
       "created\n(a folder, a missing or unwritable folder), or two\noutputs naming one file"},
      {"129", "stopped by SIGHUP (the terminal closed)"},
      {"130", "stopped by SIGINT (Ctrl+C)"},
      {"143", "stopped by SIGTERM\n(after 1, 129, 130 or 143 no unfinished file is left)"},
  };
  return rows;
}

// A row holds the arguments alone; examples_section() puts the program's name in front. The empty
// first row therefore becomes the bare command.
const std::vector<HelpRow>& examples() {
  static const std::vector<HelpRow> rows = {
      {"", "play the demo in a window with sound"},
      {"--help", "list every option"},
      {"--headless --video demo.mp4", "the whole run as H.264 and AAC video, 1600 by 1200 at 35 frames a second"},
      {"--headless --wav demo.wav --dro demo.dro --vgm demo.vgm",
       "the sound as WAV, and the chip's register writes as DRO and VGM captures"},
      {"--headless --png-dir frames/ --png-scale 4", "every frame as a PNG, four times the size"},
      {"--headless --seed 1 --frame-log f.txt --opl-log o.txt", "deterministic logs of the frames and the chip"},
  };
  return rows;
}

}  // namespace app
