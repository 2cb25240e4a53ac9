// whole_run: what the whole run of a set of options is, worked out before it plays: its timeline and its chip writes.
#pragma once

#include <cstdint>
#include <vector>

#include "../../platform/common/pc.h"
#include "../../platform/common/timeline.h"
#include "../../platform/machine/oplbus.h"
#include "options.h"

namespace app {

// The first tick at or after `wait_start` at which the song position reads the start of either
// half of the song, for a player installed at tick `installed`: where the final wait ends.
uint64_t wait_end_tick(uint64_t installed, uint64_t wait_start);

// The run's places without Escape: the scenes --scene plays, at the run's frame rate (a window's
// unpaced 0 counts as the default), and the final wait until the song reaches either half's start.
plat::Timeline whole_run_timeline(const Options& o);

// Every chip register write of that run, stamped as the run's bus stamps them: the song's set-up
// when the picture scene ends, its steps on the ticks, the release when the wait ends. Worked out on
// `pc` by the music's own procedures on a clock that runs the ticks as the headless clock would
// (a few milliseconds, not a run of the scenes); `pc` is reset before and after, and the demo's
// state is left as a new run's. `song`: a song file's bytes, or empty for the built-in one.
std::vector<plat::OplWrite> whole_run_writes(const std::vector<uint8_t>& song, const plat::Timeline& timeline,
                                             plat::Pc& pc);

}  // namespace app
