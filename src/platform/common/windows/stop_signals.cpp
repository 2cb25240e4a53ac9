// stop_signals: the Windows side of stop requests: the console's control events, each a stop with its status.
#include <windows.h>

#include <atomic>

#include "../stop.h"
#include "console_events.h"

namespace plat {

namespace {

std::atomic<bool> g_seen{false};  // one event asks politely; the next ends the process
std::atomic<bool> g_interrupt_waits{false};
HANDLE g_main_thread = nullptr;  // the thread whose waiting read a stop cancels while the run starts up

}  // namespace

namespace win {

int status_of_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return kStatusInterrupted;
    case CTRL_BREAK_EVENT:
      return kStatusBreak;
    case CTRL_CLOSE_EVENT:
      return kStatusHangUp;
    default:  // CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
      return kStatusTerminated;
  }
}

BOOL WINAPI on_console_event(DWORD event) {
  if (g_seen.exchange(true)) return FALSE;  // the default: the process ends at once
  request_stop(status_of_console_event(event));
  if (g_interrupt_waits.load() && g_main_thread != nullptr) CancelSynchronousIo(g_main_thread);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // For a closing console or session the process ends when this returns: it waits instead, while
  // the run ends and removes its unfinished files, until the process exits (or the system's
  // few seconds of grace run out).
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace win

void watch_stop_signals(bool interrupt_waits) {
  g_interrupt_waits.store(interrupt_waits);
  g_seen.store(false);
  if (g_main_thread != nullptr) return;  // installed once: a handler added twice would run twice
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  SetConsoleCtrlHandler(&win::on_console_event, TRUE);
}

}  // namespace plat
