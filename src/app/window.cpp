// window: the SDL backend for a run, when the program is built with it.
#include "window.h"

#include <cstdio>
#include <string>

#include "../demo/musik2.h"
#include "../platform/io/say.h"
#if FLAMECUBE_HAVE_SDL
#include "../platform/sdl/sdl_host.h"
#endif

namespace app {

#if FLAMECUBE_HAVE_SDL

struct Window::Impl {
  std::unique_ptr<plat::SdlHost> host;
};

std::unique_ptr<Window> Window::open(const Options& o, plat::Pc& pc, PresentObserver on_present) {
  if (o.headless || o.timedemo) return nullptr;
  plat::WindowOptions options;
  options.fps = o.fps;
  options.display.scale = o.scale;
  options.display.fullscreen = o.fullscreen;
  options.display.vsync = o.vsync;
  std::string error;
  auto host = plat::SdlHost::open(options, pc.machine, pc.run, error);
  if (host == nullptr) {
    plat::say("no display (" + error + "); running headless");
    return nullptr;
  }
  host->song_step = [&timer = pc.machine.timer] {
    return timer.installed() ? demo::sngcnt.load() / demo::kStepBytes : -1;
  };
  host->on_present = std::move(on_present);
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

std::unique_ptr<Window> Window::open(const Options&, plat::Pc&, PresentObserver) { return nullptr; }
plat::Host* Window::host() { return nullptr; }
void Window::start_music(MusicOutputs& music) { music.drive_without_device("built without SDL"); }
void Window::close() {}

#endif

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() { close(); }

}  // namespace app
