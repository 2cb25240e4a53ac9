// stop: a request to end the run at once (Ctrl+C, SIGTERM, a lost display, the window closed), shared by every backend.
#pragma once

#include "timeline.h"

namespace plat {

// Thrown by exit_process and by honour_stop; the program's entry catches it and leaves with the status.
struct Exit {
  int status;
};

constexpr int kStatusWindowClosed = 0;
constexpr int kStatusDisplayLost = 1;
constexpr int kStatusHangUp = 129;  // SIGHUP (the terminal closed), as a shell reports it; Windows: the console closed
constexpr int kStatusInterrupted = 130;  // SIGINT (Ctrl+C); Windows: Ctrl+C
constexpr int kStatusTerminated = 143;   // SIGTERM; Windows: the user logs off or the system shuts down
constexpr int kStatusBreak = 149;        // Windows: Ctrl+Break (128 and 21, its signal number there)

// How a person ended the run early. Unlike a signal, such an end keeps the captures: they are
// completed as the run went up to that moment.
enum class EndReason {
  none,           // not ended by the person (a signal, a lost display), or not ended at all
  window_closed,  // the window's close button, or the window destroyed from outside
  quit_key,       // Q
};

// SIGINT, SIGTERM and SIGHUP request a stop (on Windows the console's Ctrl+C, Ctrl+Break, close,
// log-off and shut-down events); a second one ends the process the default way.
// `interrupt_waits`: while the run starts up, a signal also ends a blocking call that is not
// one of the waits of io/waits.h at once instead of letting it resume; during the run such calls resume.
void watch_stop_signals(bool interrupt_waits = false);
// Clears any request (a new run begins).
void clear_stop();
// Asks for the run to be abandoned with `status`: nothing it was writing is kept. Safe from a
// signal handler. It wins over an earlier end by the person, and wakes every wait of io/waits.h.
void request_stop(int status);
// The person ends the run (status 0), and its captures are completed; an earlier request wins.
void request_end(EndReason why);
bool stop_requested();
// A stop that abandons the run (a signal, a lost display) has been requested: captures are not kept.
bool stop_abandons();
// Why the person ended the run; none when nobody did, or a signal came.
EndReason end_reason();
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
