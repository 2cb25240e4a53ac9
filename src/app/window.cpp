// window: the SDL backend for a run, when the program is built with it, and the stopped run's end.
#include "window.h"

#include <cstdio>
#include <string>

#include "../demo/musik2.h"
#include "../demo/render.h"
#if FLAMECUBE_HAVE_SDL
#include "../platform/io/say.h"
#include "../platform/sdl/sdl_host.h"
#endif

namespace app {

std::function<void(std::chrono::steady_clock::time_point)> present_observer;

#if FLAMECUBE_HAVE_SDL

struct Window::Impl {
  std::unique_ptr<plat::SdlHost> host;
};

std::unique_ptr<Window> Window::open(const Options& o) {
  if (o.headless || o.timedemo) return nullptr;
  plat::WindowOptions options;
  options.fps = o.fps;
  options.display.scale = o.scale;
  options.display.fullscreen = o.fullscreen;
  options.display.vsync = o.vsync;
  std::string error;
  auto host = plat::SdlHost::open(options, error);
  if (host == nullptr) {
    plat::say("no display (" + error + "); running headless");
    return nullptr;
  }
  host->song_step = [] { return plat::pc().timer.installed() ? demo::sngcnt.load() / 2 : -1; };
  host->on_present = [](std::chrono::steady_clock::time_point t) {
    if (present_observer) present_observer(t);
  };
  auto impl = std::make_unique<Impl>();
  impl->host = std::move(host);
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

plat::Host* Window::host() { return impl_->host.get(); }

void Window::start_music(MusicOutputs& music) {
  std::string error = "no chip";
  if (music.engine() != nullptr && impl_->host->start_audio(*music.engine(), error)) return;
  music.drive_without_device(error);
}

void Window::close() {
  if (impl_->host != nullptr) impl_->host->close();
}

#else

struct Window::Impl {};

std::unique_ptr<Window> Window::open(const Options&) { return nullptr; }
plat::Host* Window::host() { return nullptr; }
void Window::start_music(MusicOutputs& music) { music.drive_without_device("built without SDL"); }
void Window::close() {}

#endif

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() { close(); }

void end_stopped_run() {
  if (plat::pc().timer.installed()) demo::stopsong();
  demo::end();
}

}  // namespace app
