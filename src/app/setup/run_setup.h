// run_setup: what every entry (the command line's, the page's) sets up the same way around a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../../platform/machine/oplbus.h"
#include "../../platform/machine/timer.h"
#include "options.h"

namespace app {

// What --scene accepts, in the order --help lists it: all, picture, object, none.
const std::vector<std::string>& scene_names();

// Whether the run plays the picture scene, the object scene (--scene's rule).
bool plays_picture(const Options& o);
bool plays_object(const Options& o);

// The demo's state reset and its choices set from the options for a new run: the scenes, the
// seed, and `song` (empty: the built-in one), which must outlive the run.
void configure_demo(const Options& o, const std::vector<uint8_t>& song);

// A run cut short (a stop, a move in the run): the timer handler is removed and the voices
// released if the song plays, and the buffers go, as at a normal end.
void end_cut_short(const plat::Timer& timer);

// --song FILE, read once into `bytes` before anything is shown (a FIFO, /dev/stdin or "-" is read
// as it comes): 0 when it holds a song; 2 after one line on stderr when it cannot be read or is
// too short; the stop status when a stop signal came while it was read.
int read_song(const Options& o, std::vector<uint8_t>& bytes);

// One line of --opl-log: ticks since the handler's installation, register, value ("12 b0 2a\n").
std::string opl_log_line(const plat::OplWrite& w);

// The song step now playing, -1 while no song plays (the status panels show it).
int song_step(const plat::Timer& timer);

}  // namespace app
