// stop: a request to end the run at once (Ctrl+C, SIGTERM, the window closed), shared by every backend.
#pragma once

#include "timeline.h"

namespace plat {

// Thrown by exit_process and by honour_stop; the program's entry catches it and leaves with the status.
struct Exit {
  int status;
};

constexpr int kStatusWindowClosed = 0;
constexpr int kStatusHangUp = 129;  // SIGHUP (the terminal closed), as a shell reports it; Windows: the console closed
constexpr int kStatusInterrupted = 130;  // SIGINT (Ctrl+C); Windows: Ctrl+C
constexpr int kStatusTerminated = 143;   // SIGTERM; Windows: the user logs off or the system shuts down
constexpr int kStatusBreak = 149;        // Windows: Ctrl+Break (128 and 21, its signal number there)

// SIGINT, SIGTERM and SIGHUP request a stop (on Windows the console's Ctrl+C, Ctrl+Break, close,
// log-off and shut-down events); a second one ends the process the default way.
// `interrupt_waits`: while the run starts up, a signal also ends a blocking open or read (a FIFO
// with no writer) at once instead of letting it resume; during the run such calls resume.
void watch_stop_signals(bool interrupt_waits = false);
// Clears any request (a new run begins).
void clear_stop();
// Asks for the run to end with `status`; the first request wins. Safe from a signal handler.
void request_stop(int status);
bool stop_requested();
// The requested status (meaningful once stop_requested()).
int stop_status();
// Backends call this wherever the demo hands them control: throws plat::Exit once a stop is requested.
void honour_stop();

// Thrown by a backend where it honours a stop, when the run is to start again from the beginning
// (the window's R); the program's entry ends the run as after a stop and plays it anew.
struct Restart {};

// Thrown by a backend where it honours a stop, when the run is to be shown from one of its places
// (the window's seeks, steps, Home, the scene keys): the program's entry ends the run as after a
// stop and plays the same run again, unshown up to `place`. `move` names it for the person
// ("a seek", ...).
struct Seek {
  Place place;
  const char* move;
};

}  // namespace plat
