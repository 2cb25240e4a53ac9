// stop_signals: the Windows side of stop requests: the console's control events, each a stop with its status, and
// the cancelling of every blocking call that a stop must end.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "../stop.h"
#include "../stop_waits.h"
#include "console_events.h"

namespace plat {

namespace {

std::atomic<bool> g_seen{false};  // one event asks politely; the next ends the process
std::atomic<bool> g_interrupt_waits{false};
HANDLE g_main_thread = nullptr;  // the thread whose waiting read a stop cancels while the run starts up

// Set from a stop that abandons the run until the request is cleared (manual reset).
HANDLE g_stop_event = nullptr;

// How often, once a stop stands, the blocking calls under way are looked at: one that has been
// under way since the last look is cancelled.
constexpr DWORD kCancelMilliseconds = 2;

// A thread that makes blocking calls a stop must end. `call` counts its calls, so that the
// canceller tells a call that has waited since its last look from a new one.
struct Waiter {
  HANDLE thread = nullptr;
  DWORD id = 0;
  bool busy = false;
  uint64_t call = 0;
  uint64_t looked_at = 0;
};
std::mutex g_waiters_lock;
std::vector<Waiter> g_waiters;

thread_local int t_depth = 0;  // this thread's calls inside calls (a flush inside a write)

// The canceller's thread: while a stop stands, any call that waits longer than a look's interval is
// cancelled (CancelSynchronousIo), again and again until the thread leaves it, so that a call that
// began just after the stop, between a look at the request and the call, is ended as well.
DWORD WINAPI cancel_stalled_calls(void*) {
  for (;;) {
    WaitForSingleObject(g_stop_event, INFINITE);
    {
      const std::lock_guard<std::mutex> hold(g_waiters_lock);
      for (Waiter& w : g_waiters) {
        if (w.busy && w.call == w.looked_at) CancelSynchronousIo(w.thread);
        w.looked_at = w.call;
      }
    }
    Sleep(kCancelMilliseconds);
  }
}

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

void enter_stoppable_call() {
  if (t_depth++ > 0) return;
  const DWORD id = GetCurrentThreadId();
  const std::lock_guard<std::mutex> hold(g_waiters_lock);
  Waiter* mine = nullptr;
  for (Waiter& w : g_waiters)
    if (w.id == id) mine = &w;
  if (mine == nullptr) {
    Waiter w;
    w.id = id;
    w.thread = OpenThread(THREAD_TERMINATE, FALSE, id);  // the access CancelSynchronousIo needs
    if (w.thread == nullptr) return;                     // not cancellable: it waits as it would
    g_waiters.push_back(w);
    mine = &g_waiters.back();
  }
  mine->busy = true;
  ++mine->call;
}

void leave_stoppable_call() {
  if (--t_depth > 0) return;
  const DWORD id = GetCurrentThreadId();
  const std::lock_guard<std::mutex> hold(g_waiters_lock);
  for (Waiter& w : g_waiters)
    if (w.id == id) w.busy = false;
}

}  // namespace win

void watch_stop_signals(bool interrupt_waits) {
  g_interrupt_waits.store(interrupt_waits);
  g_seen.store(false);
  if (g_main_thread != nullptr) return;  // installed once: a handler added twice would run twice
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  g_stop_event = CreateEventW(nullptr, TRUE, stop_abandons() ? TRUE : FALSE, nullptr);
  if (g_stop_event != nullptr) {
    const HANDLE canceller = CreateThread(nullptr, 0, &cancel_stalled_calls, nullptr, 0, nullptr);
    if (canceller != nullptr) CloseHandle(canceller);  // it runs as long as the process
  }
  SetConsoleCtrlHandler(&win::on_console_event, TRUE);
}

void wake_waits() {
  if (g_stop_event != nullptr) SetEvent(g_stop_event);
}

void settle_waits() {
  if (g_stop_event != nullptr) ResetEvent(g_stop_event);
}

}  // namespace plat
