// window: the SDL backend for a run, when the program is built with it, and its remembered settings.
#include "window.h"

#include <cstdio>
#include <string>

#include "../platform/io/say.h"
#include "icon.h"
#include "settings.h"
#include "setup/help.h"
#include "setup/run_setup.h"
#if FLAMECUBE_HAVE_SDL
#include "../platform/sdl/sdl_host.h"
#endif

namespace app {

#if FLAMECUBE_HAVE_SDL

// Builds an SDL window from the options and remembered settings, and saves at close what differs.
// open() leaves in Impl what that comparison needs: the settings as read, the window's state once
// open, and the names of the scaling and mask in use. Until close() drops the host, the other
// methods forward to it. Without SDL, open() gives no window and the rest do nothing.
struct Window::Impl {
  std::unique_ptr<plat::SdlHost> host;
  std::string settings_path;  // "" with --no-config
  Settings remembered;
  plat::WindowState opened;  // what the window started with
  std::string scaling;
  std::string crt_mask;
  void remember();
};

namespace {

constexpr int kIconSize = 64;  // desktops scale it for their panels and switchers

plat::WindowOptions window_options(const Options& o, const Settings& s) {
  plat::WindowOptions w;
  w.fps = o.fps;
  w.display.scale = o.scale;
  // Both must be positive: a lone width or height leaves the default size in place.
  if (s.width > 0 && s.height > 0) w.display.place.size = {s.width, s.height};
  if (s.has_position) w.display.place.position = SDL_Point{s.x, s.y};
  // Either source turns it on, so the command line cannot undo a remembered fullscreen; `muted`
  // below works the same way.
  w.display.fullscreen = o.fullscreen || s.fullscreen;
  w.display.vsync = o.vsync;
  w.display.icon_size = kIconSize;
  w.display.icon = app::artwork_icon(kIconSize);
  // An option left empty falls back to the remembered name; the mode and mask below choose
  // likewise.
  plat::scaling_from_name(o.scaling.empty() ? s.scaling : o.scaling, w.display.scaling);
  plat::drawing_from_name(o.renderer, w.display.drawing);
  plat::crt::mode_from_name(o.crt.empty() ? s.crt : o.crt, w.display.crt);
  plat::crt::mask_from_name(o.crt_mask.empty() ? s.crt_mask : o.crt_mask, w.display.mask);
  w.hints = o.hints;
  w.loop = o.loop;
  w.pause_on_focus_loss = o.pause_on_focus_loss;
  w.volume = s.volume;
  w.muted = o.mute || s.muted;
  w.screenshot_raw = o.screenshot_raw;
  return w;
}

}  // namespace

std::unique_ptr<Window> Window::open(const Options& o, plat::Pc& pc, PresentObserver on_present) {
  if (o.headless || o.timedemo) return nullptr;
  auto impl = std::make_unique<Impl>();
  // When settings are unavailable the path stays empty, which later makes remember() return
  // without writing.
  if (const std::string why = o.config ? settings_unavailable() : ""; !why.empty()) {
    plat::say(why);
  } else if (o.config) {
    impl->settings_path = settings_path();
    impl->remembered = load_settings(impl->settings_path);
  }
  const plat::WindowOptions options = window_options(o, impl->remembered);
  std::string error;
  auto host = plat::SdlHost::open(options, pc.machine, pc.run, error);
  if (host == nullptr) {
    plat::say("no display (" + error + "); running headless");
    return nullptr;
  }
  // The timer is captured by reference, so `pc` must outlive the host.
  host->song_step = [&timer = pc.machine.timer] { return song_step(timer); };
  host->on_present = std::move(on_present);
  // Taken from the open window, options included: with --mute over a remembered false, both states
  // say true at close, and the file keeps false.
  impl->opened = host->state();
  impl->scaling = plat::scaling_name(options.display.scaling);
  impl->crt_mask = plat::crt::mask_name(options.display.mask);
  impl->host = std::move(host);
  // The constructor is private, out of std::make_unique's reach.
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

// Each setting the run changed takes its new value; the others stay as they were read, so that a
// file is not rewritten (nor a broken one replaced) by a run that changed nothing.
void Window::Impl::remember() {
  if (settings_path.empty() || host == nullptr) return;
  const plat::WindowState now = host->state();
  Settings s = remembered;
  if (!(now.place.size == opened.place.size)) {
    s.width = now.place.size.w;
    s.height = now.place.size.h;
  }
  // Pairs, because SDL_Point has no operator== of its own; an absent position counts as (0, 0).
  const auto at = [](const plat::WindowPlace& p) {
    return p.position ? std::pair{p.position->x, p.position->y} : std::pair{0, 0};
  };
  // The position is tested first, since the lines below dereference it.
  if (now.place.position && at(now.place) != at(opened.place)) {
    s.has_position = true;
    s.x = now.place.position->x;
    s.y = now.place.position->y;
  }
  if (now.fullscreen != opened.fullscreen) s.fullscreen = now.fullscreen;
  if (now.volume != opened.volume) s.volume = now.volume;
  if (now.muted != opened.muted) s.muted = now.muted;
  // Unlike the values above, taken without a comparison, so a --scaling given once is kept for
  // later runs.
  s.scaling = scaling;
  // The look is remembered when C changed it (a one-off --crt is not); its mask, having no key, as
  // the command line asked for it.
  if (now.crt != opened.crt) s.crt = plat::crt::mode_name(now.crt);
  s.crt_mask = crt_mask;
  if (s == remembered) return;
  std::string error;
  if (!save_settings(settings_path, s, error)) plat::say(error);
}

plat::Host* Window::host() { return impl_->host.get(); }

void Window::start_music(MusicOutputs& music) {
  // Stays "no chip" when there is no engine, as start_audio() is then not called.
  std::string error = "no chip";
  if (music.engine() != nullptr && impl_->host->start_audio(*music.engine(), error)) return;
  music.drive_without_device(error);
}

// A second call finds no host and returns, so the destructor may follow an explicit close().
// Remembering comes first because it reads the host's state.
void Window::close() {
  if (impl_->host == nullptr) return;
  impl_->remember();
  impl_->host->close();
  impl_->host.reset();
}

bool Window::sound() const { return impl_->host != nullptr && impl_->host->sound(); }
// Needs a live host, as do the three calls after it, whereas sound() and looping() answer false
// after close().
void Window::hold_sound() { impl_->host->hold_sound(); }
void Window::play_sound(plat::SoundSource& source) { impl_->host->play_sound(source); }
void Window::set_timeline(const plat::Timeline& timeline) { impl_->host->set_timeline(timeline); }
void Window::arrived() { impl_->host->arrived(); }
bool Window::looping() const { return impl_->host != nullptr && impl_->host->looping(); }

#else

struct Window::Impl {};

// The only maker of a Window returns none here, so the bodies below just satisfy the linker.
std::unique_ptr<Window> Window::open(const Options&, plat::Pc&, PresentObserver) { return nullptr; }
plat::Host* Window::host() { return nullptr; }
void Window::start_music(MusicOutputs& music) { music.drive_without_device("built without SDL"); }
void Window::close() {}
bool Window::sound() const { return false; }
void Window::hold_sound() {}
void Window::play_sound(plat::SoundSource&) {}
void Window::set_timeline(const plat::Timeline&) {}
void Window::arrived() {}
bool Window::looping() const { return false; }

#endif

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined where Impl is complete, as unique_ptr needs to delete it.
Window::~Window() { close(); }

}  // namespace app
