// console_events: the Windows console's control events as stop requests (stop_signals.cpp), for the tests too; the
// blocking calls they end.
#pragma once

#include <windows.h>

namespace plat::win {

// The exit status a console control event stops the run with (Ctrl+C 130, Ctrl+Break 149, the
// console closed 129, log-off or shut-down 143).
int status_of_console_event(DWORD event);

// The handler SetConsoleCtrlHandler calls, on a thread the system starts for each event: the first
// event requests a stop and is handled (for a closing console or session it waits for the process
// to exit); a second one is left to the default, which ends the process at once.
BOOL WINAPI on_console_event(DWORD event);

// Around a blocking call that a stop must end (io/waits.h's StopWait): from a stop that abandons
// the run until the request is cleared, a call that is still under way after a few milliseconds is
// cancelled, and so is every later one the thread makes before it leaves. Calls nest.
void enter_stoppable_call();
void leave_stoppable_call();

}  // namespace plat::win
