// xserver: an X server of a test's own (Xvfb on a display number it picks free), with or without a
// window manager (openbox), driven by xdotool, and its screen read back through Xlib.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

class XServer {
 public:
  // Starts Xvfb with one screen of `width` by `height` and, if asked, openbox on it; waits until both
  // are ready. error() says why when it could not.
  XServer(int width, int height, bool window_manager);
  ~XServer();  // stops openbox and Xvfb
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string display() const { return std::string(1, ':').append(std::to_string(number_)); }

  // Runs xdotool with `args` on this display; its standard output, without the last line end.
  std::string xdotool(const std::vector<std::string>& args) const;
  // The id of the first window titled `title`; 0 when none appears within `limit`.
  unsigned long wait_for_window(const std::string& title, std::chrono::milliseconds limit) const;
  // Where the window's inside is on the screen, and how large.
  ScreenRect geometry(unsigned long window) const;
  // Polls the geometry until `done` holds for it (true) or `limit` passes (false).
  template <typename Done>
  bool wait_for_geometry(unsigned long window, std::chrono::milliseconds limit, Done done) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (done(geometry(window))) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      pause_for(std::chrono::milliseconds(20));
    }
  }
  // The window manager's frame around the window (_NET_FRAME_EXTENTS): left, right, top, bottom;
  // all 0 when it has none.
  std::vector<long> frame_extents(unsigned long window) const;
  // The screen's pixels in `r` as 0xRRGGBB, rows top first.
  std::vector<uint32_t> capture(const ScreenRect& r) const;

  static void pause_for(std::chrono::milliseconds t);

  // The server dies (SIGKILL), as when it crashes or its machine goes away; the test's own
  // connection is closed first, and every look at the screen finds nothing from then on.
  void kill_server();

 private:
  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  int number_ = -1;
  std::string error_;
  void* connection_ = nullptr;  // the test's own Xlib Display
};

// Whether Xvfb, xdotool and openbox are installed (the set-up's test packages).
bool x_tools_installed();

}  // namespace testing_support
