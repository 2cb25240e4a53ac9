// help: the window's keys, the exit statuses and the examples, kept in one place for every text that lists them.
#include "help.h"

#include <string>

#include "../../platform/common/screen_shape.h"
#include "../../platform/player/keys.h"

namespace app {

// Holds the tables of keys, exit statuses and example commands for the help texts. Each table is a
// static built on the first call and returned by reference, so its callers share one copy. A
// HelpRow is just two bare pointers, so the text behind a row has to live as long as the table
// does.
const std::vector<HelpRow>& window_keys() {
  static const std::vector<HelpRow> rows = [] {
    std::vector<HelpRow> keys;
    // Copies the pointers, not the text, which stays where key_help keeps it.
    for (const plat::KeyHelp& k : plat::key_help()) keys.push_back({k.key, k.meaning});
    return keys;
  }();
  return rows;
}

const std::vector<HelpRow>& exit_statuses() {
  // The line breaks are part of the text: help_line indents what follows each '\n' but does not
  // wrap, so a longer sentence needs its own breaks.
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
      {"129", "stopped by SIGHUP (the terminal closed); on Windows,\nthe console window closed"},
      {"130", "stopped by SIGINT (Ctrl+C); on Windows, Ctrl+C"},
      {"143", "stopped by SIGTERM; on Windows, the user logged off\nor the system shut down"},
      {"149", "stopped by Ctrl+Break (Windows)\n(after 1, 129, 130, 143 or 149 no unfinished file is\nleft)"},
  };
  return rows;
}

const std::vector<HelpRow>& examples() {
  // Static because the table below keeps its c_str(): a local string would be gone after the first
  // call and leave that row pointing at freed memory. It must also stay unchanged and be declared
  // before the table.
  static const std::string video = "the whole run as H.264 and AAC video, " + std::to_string(plat::kDefaultVideoWidth) +
                                   " by " + std::to_string(plat::kDefaultVideoHeight) + " at " +
                                   std::to_string(plat::kStandardFps) + " frames a second";
  static const std::vector<HelpRow> rows = {
      {"", "play the demo in a window with sound"},
      {"--help", "list every option"},
      {"--headless --video demo.mp4", video.c_str()},
      {"--headless --wav demo.wav --dro demo.dro --vgm demo.vgm",
       "the sound as WAV, and the chip's register writes as DRO and VGM captures"},
      {"--headless --png-dir frames/ --png-scale 4", "every frame as a PNG, four times the size"},
      {"--headless --seed 1 --frame-log f.txt --opl-log o.txt", "deterministic logs of the frames and the chip"},
      {"--headless --from object:1000 --to object:1034 --gif clip.gif",
       "a second of the object scene as a looping GIF, every frame exact"},
  };
  return rows;
}

}  // namespace app
