// stop_waits: how a stop reaches the waits of io/waits.h; each system's own, beside its stop handlers
// (stop_signals.cpp).
#pragma once

namespace plat {

// Called by request_stop() for a stop that abandons the run: every wait, under way or still to
// begin, ends (POSIX: a byte into the self-pipe they poll; Windows: the stop event set, and each
// waiting thread's blocking call cancelled). Safe from a signal handler.
void wake_waits();
// Called by clear_stop(): the waits wait again until the next such stop.
void settle_waits();

// POSIX: the self-pipe's reading end, readable from a stop that abandons the run until
// clear_stop(), for poll() beside whatever a wait waits for, so that a signal landing just before
// the wait begins is seen by it all the same. -1 before watch_stop_signals().
int stop_descriptor();

}  // namespace plat
