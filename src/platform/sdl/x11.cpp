// x11: the EWMH check for a window manager and the X error handler for a window destroyed from outside.
#include "x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "../common/stop.h"
#include "../io/say.h"

namespace plat {

namespace {

bool x11_window(SDL_Window* window, Display*& display, Window& id) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  display = info.info.x11.display;
  id = info.info.x11.window;
  return true;
}

// Errors while probing a window manager's check window (it may be gone) only mark the probe failed.
std::atomic<bool> g_probe_failed{false};
int on_probe_error(Display*, XErrorEvent*) {
  g_probe_failed.store(true);
  return 0;
}

// One property of `w` that lists 32-bit values (WINDOW, ATOM, CARDINAL), each visited; none when
// absent or unreadable.
template <typename Visit>
void read_ids(Display* display, Window w, const char* name, Atom type, Visit visit) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && actual == type && format == 32) {
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) visit(ids[i]);
  }
  if (data != nullptr) XFree(data);
}

std::atomic<unsigned long> g_watched{0};
Display* g_display = nullptr;        // the watched window's connection
std::atomic<bool> g_closing{false};  // the player destroys the window itself: its errors are no news
int (*g_previous)(Display*, XErrorEvent*) = nullptr;

int on_error(Display* display, XErrorEvent* error) {
  const unsigned long watched = g_watched.load();
  if (watched != 0 && error->resourceid == watched) {
    if (!g_closing.load()) request_end(EndReason::window_closed);
    return 0;
  }
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

// Whether a live EWMH window manager runs, one that names a check window that names itself, and
// lists `feature` among what it supports.
bool window_manager_supports(Display* display, const char* feature) {
  const Window root = DefaultRootWindow(display);
  XSync(display, False);
  g_probe_failed.store(false);
  int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(&on_probe_error);
  Window check = 0;
  read_ids(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [&](unsigned long w) { check = w; });
  bool alive = false;
  if (check != 0)
    read_ids(display, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, [&](unsigned long w) { alive = w == check; });
  bool supported = false;
  const Atom wanted = XInternAtom(display, feature, False);
  read_ids(display, root, "_NET_SUPPORTED", XA_ATOM, [&](unsigned long a) { supported |= a == wanted; });
  XSync(display, False);
  XSetErrorHandler(before);
  return alive && supported && !g_probe_failed.load();
}

// A window destroyed from outside was unmapped with it, yet SDL may take it for shown: the removal of
// its window manager state, which the server reports after the destruction, reads to SDL as "not
// hidden". Destroying it would then unmap it and wait for an UnmapNotify that never comes (SDL asks
// whether it is mapped, and on the error reads an unset answer). So SDL is given that notice itself.
void hand_over_lost_unmap(SDL_Window* window, Display* display, Window id) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, id, &attributes) != 0) return;  // still there: SDL hides it as usual
  // The destruction's events came in before the answer: SDL acts on them first, the notice last.
  SDL_PumpEvents();
  XEvent unmap{};
  unmap.xunmap.type = UnmapNotify;
  unmap.xunmap.serial = LastKnownRequestProcessed(display);
  unmap.xunmap.display = display;
  unmap.xunmap.event = id;
  unmap.xunmap.window = id;
  XPutBackEvent(display, &unmap);
  SDL_PumpEvents();
  // Should SDL still count it shown, the notice waits in the queue for the hiding to find at once.
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) XPutBackEvent(display, &unmap);
}

std::atomic<bool> g_lost{false};
std::thread::id g_main_flow;  // the thread that opened the window, and pumps its events

// Xlib calls this once the connection is broken, on whatever thread noticed, then the exit
// handler; that one returns, so Xlib leaves the process running and every later call on the
// display does nothing. On the main flow the run is left at once, through the stop's usual way
// out: going on inside SDL would act on what the dead connection answers (nothing), and crash.
int on_io_error(Display* display) {
  if (!g_lost.exchange(true)) {
    const char* name = DisplayString(display);
    say(std::string("the connection to the X display ") + (name != nullptr ? name : "") + " was lost; the run ends");
    request_stop(kStatusDisplayLost);
  }
  if (std::this_thread::get_id() == g_main_flow) throw Exit{kStatusDisplayLost};
  return 0;
}

void on_io_exit(Display*, void*) {}

}  // namespace

bool fullscreen_by_window_manager(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!x11_window(window, display, id)) return true;
  return window_manager_supports(display, "_NET_WM_STATE_FULLSCREEN");
}

FrameExtents frame_extents(SDL_Window* window, std::chrono::milliseconds limit) {
  Display* display = nullptr;
  Window id = 0;
  if (!x11_window(window, display, id) || !window_manager_supports(display, "_NET_REQUEST_FRAME_EXTENTS")) return {};
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = id;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display);
  // The answer is a property on the window: left, right, top, bottom.
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<long> widths;
    read_ids(display, id, "_NET_FRAME_EXTENTS", XA_CARDINAL,
             [&](unsigned long w) { widths.push_back(static_cast<long>(std::min(w, 4096ul))); });
    if (widths.size() == 4)
      return {static_cast<int>(widths[0]), static_cast<int>(widths[1]), static_cast<int>(widths[2]),
              static_cast<int>(widths[3])};
    if (std::chrono::steady_clock::now() > until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void watch_for_external_destroy(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!x11_window(window, display, id)) return;
  g_closing.store(false);
  g_display = display;
  if (g_watched.exchange(id) == 0) {
    int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(&on_error);
    if (before != &on_error) g_previous = before;
  }
}

void stop_watching(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!x11_window(window, display, id) || g_watched.load() != id) return;
  g_closing.store(true);
  hand_over_lost_unmap(window, display, id);
}

void destroyed() {
  if (g_display == nullptr || !g_closing.load()) return;
  // The errors of destroying a window that is gone arrive now, while they are still expected.
  XSync(g_display, False);
  g_display = nullptr;
  g_watched.store(0);
}

void watch_for_lost_display(SDL_Window* window) {
  Display* display = nullptr;
  Window id = 0;
  if (!x11_window(window, display, id)) return;
  g_lost.store(false);
  g_main_flow = std::this_thread::get_id();
  XSetIOErrorHandler(&on_io_error);
  XSetIOErrorExitHandler(display, &on_io_exit, nullptr);
}

bool display_lost() { return g_lost.load(); }

}  // namespace plat
