// xserver: Xvfb with -displayfd, openbox once its check window is up, xdotool by spawn, XGetImage.
#include "support/xserver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/child_process.h"

// Runs a private X server for a test and looks at its screen. The constructor starts Xvfb, learns
// its display number through a pipe, connects with Xlib and, if asked, starts openbox and waits
// for it; a failure on the way leaves its reason in error_. After that, xdotool runs as a child
// process per call, while geometry, frame extents and captures go over the Xlib connection. Those
// looks return empty or zero results once connection_ is null. Child processes are started through
// spawn, and pids of -1 mark those not running.
extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with DISPLAY set to `display`.
std::vector<std::string> environment_for(const std::string& display) {
  std::vector<std::string> env;
  // An inherited DISPLAY is left out so that the one added below is the only one. The match must
  // be at position 0, so WAYLAND_DISPLAY, for example, is kept.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  return env;
}

// Starts `args` (found on PATH) with `env`; its standard output goes to `out` (-1: /dev/null), its
// standard error to /dev/null, and `keep` stays open as the same descriptor. -1 when it cannot.
pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, int out, int keep = -1) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&files, out, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (keep >= 0) posix_spawn_file_actions_adddup2(&files, keep, keep);  // clears close-on-exec
  pid_t pid = -1;
  const std::vector<char*> argv = exec_vector(args);
  const std::vector<char*> envp = exec_vector(env);
  if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// Asks with SIGTERM, polls every 5 ms for about two seconds, then forces the end with SIGKILL.
// Both ways reap the child, so no zombie stays. The pid becomes -1, which makes a second call do
// nothing; the check at the top matters because kill takes 0 and -1 to mean many processes.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid = -1;
}

// One line from `fd` within `limit`; "" when nothing came.
std::string read_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 50 ms, so the time limit is looked at even when nothing arrives.
    if (poll(&p, 1, 50) <= 0) continue;
    char c = 0;
    // The end of the stream stops the wait early, and a line cut off before its line end counts as
    // nothing.
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

// A window manager that follows EWMH sets this property on the root window to the id of its check
// window, so one value there means it is running.
bool window_manager_up(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool up = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                     &count, &after, &data) == Success &&
                  count == 1;
  if (data != nullptr) XFree(data);
  return up;
}

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    // The last folder has no colon after it, so npos is cut to the length. For "/usr/bin:/bin" the
    // ends are 8 and 13, and the next start, 14, stops the loop.
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The test's own look at the screen may race with windows going away: such errors only fail the look.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool x_tools_installed() { return on_path("Xvfb") && on_path("xdotool") && on_path("openbox"); }

void XServer::pause_for(std::chrono::milliseconds t) { std::this_thread::sleep_for(t); }

XServer::XServer(int width, int height, bool window_manager) {
  int fds[2];
  // Close-on-exec keeps both ends out of other children; Xvfb gets the write end through `keep`.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "no pipe";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -displayfd: the server takes the first free display number and writes it to the pipe.
  xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                environment_for(""), -1, fds[1]);
  // With this copy closed, a server that dies before writing its number ends the read at once
  // instead of using up the ten seconds.
  close(fds[1]);
  const std::string number = xvfb_ > 0 ? read_line(fds[0], std::chrono::seconds(10)) : "";
  close(fds[0]);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return;
  }
  number_ = std::stoi(number);
  Display* connection = XOpenDisplay(display().c_str());
  if (connection == nullptr) {
    error_ = "cannot connect to Xvfb on " + display();
    return;
  }
  connection_ = connection;
  // Xlib's default handler ends the process on an error, such as asking about a window that has
  // just closed. The handler is shared by the whole process.
  XSetErrorHandler(&ignore_errors);
  if (!window_manager) return;
  wm_ = spawn({"openbox"}, environment_for(display()), -1);
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!window_manager_up(connection)) {
    if (wm_ <= 0 || Clock::now() > until) {
      error_ = "openbox did not start";
      return;
    }
    pause_for(std::chrono::milliseconds(20));
  }
}

// Goes from client to server: the connection, openbox, then Xvfb. stop skips a pid of -1, so this
// also works after a constructor that gave up early or after kill_server.
XServer::~XServer() {
  if (connection_ != nullptr) XCloseDisplay(static_cast<Display*>(connection_));
  stop(wm_);
  stop(xvfb_);
}

// The connection must close before the server dies, since Xlib by default ends the process when it
// finds its connection broken.
void XServer::kill_server() {
  if (connection_ != nullptr) XCloseDisplay(static_cast<Display*>(connection_));
  connection_ = nullptr;
  stop(wm_);
  if (xvfb_ > 0) {
    kill(xvfb_, SIGKILL);
    int status = 0;
    waitpid(xvfb_, &status, 0);
    xvfb_ = -1;
  }
}

std::string XServer::xdotool(const std::vector<std::string>& args) const {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn(argv, environment_for(display()), fds[1]);
  // The read below sees the end of the output only when no write end is left open, this one
  // included.
  close(fds[1]);
  std::string out;
  char buffer[256];
  // Reads to the end before waiting for the child: with the order turned round, output that fills
  // the pipe would block xdotool and the wait would never end.
  for (ssize_t n = 0; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The title is put into a regular expression between ^ and $, so characters special to one act as
// such. The search runs at least once, even with a limit of 0.
unsigned long XServer::wait_for_window(const std::string& title, std::chrono::milliseconds limit) const {
  const auto until = Clock::now() + limit;
  do {
    const std::string found = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    if (!found.empty()) {
      // Several matches come one id a line and the last is taken; with a single line rfind gives
      // npos, and npos + 1 is 0, its start.
      const unsigned long id = std::stoul(found.substr(found.rfind('\n') + 1));
      pause_for(std::chrono::milliseconds(50));
      if (geometry(id).w > 0) return id;  // still there: not one replaced while it opened
    }
    pause_for(std::chrono::milliseconds(50));
  } while (Clock::now() < until);
  return 0;
}

// The position in the attributes is relative to the parent, which may be the window manager's
// frame, so the window's corner is translated to root coordinates. A window that is gone gives
// width 0, which wait_for_window relies on.
ScreenRect XServer::geometry(unsigned long window) const {
  auto* d = static_cast<Display*>(connection_);
  XWindowAttributes a{};
  if (d == nullptr || XGetWindowAttributes(d, window, &a) == 0) return {};
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

std::vector<long> XServer::frame_extents(unsigned long window) const {
  auto* d = static_cast<Display*>(connection_);
  std::vector<long> widths(4, 0);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Xlib hands over format 32 values as an array of long, even where long has 64 bits, hence the
  // cast. Anything but exactly four of them leaves the zeros.
  if (d != nullptr &&
      XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && count == 4 && format == 32)
    for (std::size_t i = 0; i < 4; ++i) widths[i] = reinterpret_cast<const long*>(data)[i];
  if (data != nullptr) XFree(data);
  return widths;
}

std::vector<uint32_t> XServer::capture(const ScreenRect& r) const {
  auto* d = static_cast<Display*>(connection_);
  std::vector<uint32_t> pixels;
  if (d == nullptr) return pixels;
  const int screen_w = DisplayWidth(d, DefaultScreen(d));
  const int screen_h = DisplayHeight(d, DefaultScreen(d));
  // XGetImage fails for an area that leaves the screen, so nothing is clipped: on a screen 1280
  // wide, x 1000 with w 300 reaches 1300 and gives an empty result.
  if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > screen_w || r.y + r.h > screen_h) return pixels;
  XImage* image = XGetImage(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.resize(static_cast<std::size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      pixels[static_cast<std::size_t>(y) * r.w + x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

}  // namespace testing_support
