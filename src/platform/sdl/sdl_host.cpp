// sdl_host: pacing, event handling, the text screen's redraws and the player's keys.
#include "sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "../capture/png.h"
#include "../common/rgb.h"
#include "../common/stop.h"
#include "../io/say.h"
#include "pixels.h"
#include "screenshot.h"

namespace plat {

namespace {

constexpr std::chrono::milliseconds kSlice{20};  // longest sleep between two looks at events and signals
constexpr std::chrono::milliseconds kPausedSleep{10};

// Without a driver named, a desktop announces itself; probing for one when none does only adds noise.
bool desktop_announced() {
  return SDL_getenv("SDL_VIDEODRIVER") != nullptr || SDL_getenv("DISPLAY") != nullptr ||
         SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

// SDL falls back to its invisible drivers when nothing else works; they count only when asked for.
bool shows_something() {
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::open(const WindowOptions& options, Machine& machine, const RunState& run,
                                       std::string& error) {
  // The player watches SIGINT and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::unique_ptr<SdlHost> host(new SdlHost(options.fps, machine, run));
  if (!desktop_announced()) {
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  host->sdl_ = true;
  if (!shows_something()) {
    error = std::string("only SDL's ") + SDL_GetCurrentVideoDriver() + " video driver";
    return nullptr;
  }
  if (!host->display_.open(options.display, error)) return nullptr;
  host->rgb_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight * 3);
  host->pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  return host;
}

SdlHost::~SdlHost() { close(); }

bool SdlHost::start_audio(AudioEngine& engine, std::string& error) { return audio_.open(engine, error); }

void SdlHost::close() {
  audio_.close();
  display_.close();
  if (sdl_) SDL_Quit();
  sdl_ = false;
}

void SdlHost::mode_set(uint8_t mode) {
  mode_ = mode;
  redraw_ = true;
  text_since_ = Clock::now();
}

void SdlHost::frame_shown() {
  pump();
  honour_stop();  // a closed window, SIGINT or SIGTERM: the run ends here
  hold_while_paused();
  const Clock::time_point deadline = pacer_.next(Clock::now());
  if (!minimised_) draw(deadline);
  sleep_until(deadline);
  present(Clock::now());
}

void SdlHost::idle() {
  pump();
  honour_stop();  // a closed window, SIGINT or SIGTERM: the run ends here
  hold_while_paused();
  // Redrawn only when what it shows has changed: text, cursor blink, overlay, window.
  const Clock::time_point now = Clock::now();
  if (!minimised_) {
    const bool cursor_on = cursor_phase_on(now);
    const ShownText text = shown_text(cursor_on);
    const std::string panel =
        overlay_ ? overlay_line(run_.stage(), run_.frame(), measured_fps(now), song_step ? song_step() : -1, paused_)
                 : std::string();
    if (redraw_ || text != shown_text_ || panel != shown_overlay_) {
      draw(now);
      display_.present();
    }
  }
  std::this_thread::sleep_for(kIdleSleep);
}

void SdlHost::pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      request_stop(kStatusWindowClosed);
      break;
    case SDL_WINDOWEVENT:
      window_event(event.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      key(event.key);
      break;
    default:
      break;
  }
}

void SdlHost::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      request_stop(kStatusWindowClosed);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      redraw_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      redraw_ = true;
      break;
    default:
      break;
  }
}

void SdlHost::key(const SDL_KeyboardEvent& event) {
  const SDL_Scancode code = event.keysym.scancode;
  const bool down = event.type == SDL_KEYDOWN;
  const auto i = static_cast<std::size_t>(code);
  if (i < swallowed_.size()) {
    if (!down && swallowed_[i]) {
      swallowed_[i] = false;  // the release of a player key
      return;
    }
    const PlayerKey action = down ? player_key(code, event.keysym.mod) : PlayerKey::none;
    if (action != PlayerKey::none) {
      swallowed_[i] = true;
      if (event.repeat == 0) perform(action);
      return;
    }
  }
  machine_.keyboard.key_event(port_code(code, down));
}

void SdlHost::perform(PlayerKey action) {
  switch (action) {
    case PlayerKey::fullscreen:
      display_.toggle_fullscreen();
      break;
    case PlayerKey::screenshot:
      screenshot();
      break;
    case PlayerKey::pause:
      paused_ = !paused_;
      audio_.pause(paused_);               // silence, and no ticks run
      machine_.timer.set_paused(paused_);  // nor from the timer thread when there is no device
      break;
    case PlayerKey::overlay:
      overlay_ = !overlay_;
      break;
    case PlayerKey::none:
      break;
  }
  redraw_ = true;
}

void SdlHost::hold_while_paused() {
  if (!paused_) return;
  while (paused_) {
    if (redraw_ && !minimised_) {
      draw(Clock::now());
      display_.present();
    }
    std::this_thread::sleep_for(kPausedSleep);
    pump();
    honour_stop();
  }
  pacer_.reanchor();  // the frames go on from now, not from before the pause
}

void SdlHost::sleep_until(Clock::time_point deadline) {
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
    std::this_thread::sleep_until(std::min(deadline, now + kSlice));
    pump();
    honour_stop();
  }
}

bool SdlHost::cursor_phase_on(Clock::time_point now) const { return cursor_blink_on(now - text_since_); }

const uint8_t* SdlHost::text_rgb(bool cursor_on) {
  text_to_rgb(machine_.text, cursor_on, rgb_.data());
  return rgb_.data();
}

void SdlHost::draw(Clock::time_point now) {
  const bool cursor_on = cursor_phase_on(now);
  int width = kGraphicsWidth;
  int height = kGraphicsHeight;
  if (mode_ == kModeText) {
    width = kTextPixelWidth;
    height = kTextPixelHeight;
    rgb_to_xrgb(text_rgb(cursor_on), static_cast<std::size_t>(width) * height, pixels_.data());
  } else {
    graphics_to_xrgb(machine_.video, pixels_.data());
  }
  shown_text_ = shown_text(cursor_on);
  shown_overlay_.clear();
  OverlayImage panel;
  if (overlay_) {
    shown_overlay_ = overlay_line(run_.stage(), run_.frame(), measured_fps(now), song_step ? song_step() : -1, paused_);
    panel = render_overlay(shown_overlay_);
  }
  display_.draw(pixels_.data(), width, height, overlay_ ? &panel : nullptr);
  redraw_ = false;
}

bool SdlHost::snapshot(std::vector<uint32_t>& xrgb, Size& size) {
  draw(Clock::now());
  size = display_.output_size();
  return display_.read(xrgb, size);
}

void SdlHost::present(Clock::time_point now) {
  if (!minimised_) display_.present();
  presents_.push_back(now);
  while (presents_.size() > 1 && now - presents_.front() > std::chrono::seconds(1)) presents_.pop_front();
  if (on_present) on_present(now);
}

double SdlHost::measured_fps(Clock::time_point now) const {
  if (presents_.size() < 2 || now - presents_.back() > std::chrono::seconds(1)) return 0.0;
  const double span = std::chrono::duration<double>(presents_.back() - presents_.front()).count();
  return span > 0 ? static_cast<double>(presents_.size() - 1) / span : 0.0;
}

SdlHost::ShownText SdlHost::shown_text(bool cursor_on) const {
  if (mode_ != kModeText) return {};
  return {machine_.text, cursor_on && machine_.text.cursor_shape() != 0};
}

void SdlHost::screenshot() {
  const std::string path = next_screenshot_path(screenshot_dir);
  if (path.empty()) {
    say("no free screenshot name in " + screenshot_dir);
    return;
  }
  std::string error;
  bool ok = false;
  if (mode_ == kModeGraphics) {
    ok = write_indexed_png(path, machine_.video, 1, error);
  } else {
    ok = write_rgb_png(path, text_rgb(cursor_phase_on(Clock::now())), kTextPixelWidth, kTextPixelHeight, error);
  }
  if (!ok) {
    say(error);
    return;
  }
  std::error_code ec;
  const std::filesystem::path where = std::filesystem::absolute(path, ec);
  say("screenshot saved to " + (ec ? path : where.string()));
}

}  // namespace plat
