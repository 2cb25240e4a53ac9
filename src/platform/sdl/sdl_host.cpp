// sdl_host: pacing, event handling, the text screen's redraws and the player's keys.
#include "sdl_host.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "../common/rgb.h"
#include "../common/stop.h"
#include "../io/say.h"
#include "pixels.h"
#include "screenshot.h"
#include "x11.h"

namespace plat {

namespace {

constexpr std::chrono::milliseconds kSlice{40};  // longest sleep between two looks at events and signals
constexpr std::chrono::milliseconds kPausedSleep{10};

// Without a driver named, a desktop announces itself; probing for one when none does only adds noise.
// Windows always has its desktop.
bool desktop_announced() {
#ifdef _WIN32
  return true;
#else
  return SDL_getenv("SDL_VIDEODRIVER") != nullptr || SDL_getenv("DISPLAY") != nullptr ||
         SDL_getenv("WAYLAND_DISPLAY") != nullptr;
#endif
}

// SDL falls back to its invisible drivers when nothing else works; they count only when asked for.
bool shows_something() {
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "offscreen" && driver != "dummy") return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver == asked;
}

// The home folder as "~" in what the window shows, so that a path fits in its corner.
std::string short_path(const std::string& path) {
  const char* home = SDL_getenv("HOME");
  const std::string h = home != nullptr ? home : "";
  if (h.empty() || h == "/" || path.rfind(h + "/", 0) != 0) return path;
  std::string shorter = "~";
  shorter += path.substr(h.size());
  return shorter;
}

}  // namespace

SdlHost::SdlHost(const WindowOptions& options, Machine& machine, const RunState& run)
    : machine_(machine),
      run_(run),
      options_(options),
      pacer_(options.fps),
      controls_({options.hints, options.volume, options.muted, options.loop}, Clock::now()) {}

std::unique_ptr<SdlHost> SdlHost::open(const WindowOptions& options, Machine& machine, const RunState& run,
                                       std::string& error) {
  // The player watches SIGINT and SIGTERM itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::unique_ptr<SdlHost> host(new SdlHost(options, machine, run));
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
  host->text_pixels_.resize(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  host->help_image_ = render_panel(help_lines(key_help()), kHelpGround);
  host->controls_ =
      Controls({options.hints, options.volume, options.muted, options.loop}, Clock::now());  // the hint's time
  return host;
}

SdlHost::~SdlHost() { close(); }

bool SdlHost::start_audio(SoundSource& source, std::string& error) {
  const bool open = audio_.open(source, controls_.gain(), error);
  controls_.set_sound(open);
  return open;
}

void SdlHost::play_sound(SoundSource& source) {
  audio_.play(source);
  audio_.set_running(!controls_.paused());
}

void SdlHost::set_timeline(const Timeline& timeline) {
  timeline_ = timeline;
  controls_.set_timeline(timeline);
}

std::optional<Place> SdlHost::place() const { return place_of(run_, machine_.timer.ticks()); }

void SdlHost::arrived() {
  pacer_.reanchor();
  watch_.invalidate();
}

// Where a key moves to: from the place a move already asked for waits for, else from the place shown.
void SdlHost::move_to(PlayerKey key) {
  if (!timeline_) return;
  const std::optional<Place> now = seek_ ? seek_ : place();
  const std::optional<Move> to = move_from(key, *timeline_, now);
  if (!to || (!seek_ && now && to->place == *now)) return;
  seek_ = to->place;
  seek_move_ = to->name;
}

void SdlHost::close() {
  audio_.close();
  saver_.finish();  // every shot taken is saved, and said
  report_screenshots();
  display_.close();
  // Without its X server SDL's video cannot be shut down (it would wait for answers); the
  // process is about to end anyway.
  if (sdl_ && !display_lost()) SDL_Quit();
  sdl_ = false;
}

WindowState SdlHost::state() const {
  return {display_.windowed_place(), display_.fullscreen(), controls_.volume(), controls_.muted(), display_.crt()};
}

void SdlHost::mode_set(uint8_t mode) { watch_.mode_set(mode, Clock::now()); }

void SdlHost::frame_shown() {
  pump();
  honour_requests();
  hold_while_paused();
  const Clock::time_point deadline = pacer_.next(Clock::now());
  if (!minimised_) draw(deadline);
  sleep_until(deadline);
  present(Clock::now());
  hold_while_paused();  // P while waiting: this frame stays, as a screenshot would save it
}

void SdlHost::idle() {
  pump();
  honour_requests();
  hold_while_paused();
  // Redrawn only when what it shows has changed: text, cursor blink, overlay, window.
  const Clock::time_point now = Clock::now();
  if (!minimised_) {
    if (watch_.changed(machine_.text, now) || overlay_changed(now)) {
      draw(now);
      display_.present();
    }
  }
  std::this_thread::sleep_for(kIdleSleep);
}

// A closed window, Q, SIGINT or SIGTERM end the run here; R starts it again; a move shows its place.
void SdlHost::honour_requests() {
  honour_stop();
  if (restart_) {
    restart_ = false;
    seek_.reset();
    throw Restart{};
  }
  if (seek_) {
    const Seek seek{*seek_, seek_move_};
    seek_.reset();
    throw seek;
  }
}

void SdlHost::pump() {
  SDL_Event event;
  // Without its X server SDL would act on answers that never come.
  while (!display_lost() && SDL_PollEvent(&event) != 0) handle(event);
  report_screenshots();
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      request_end(EndReason::window_closed);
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
      request_end(EndReason::window_closed);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      watch_.invalidate();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      display_.invalidate();
      watch_.invalidate();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      watch_.invalidate();
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (options_.pause_on_focus_loss && controls_.hold(true)) apply_pause();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (controls_.hold(false)) apply_pause();
      break;
    default:
      break;
  }
}

void SdlHost::key(const SDL_KeyboardEvent& event) {
  const SDL_Scancode code = event.keysym.scancode;
  const bool down = event.type == SDL_KEYDOWN;
  const auto i = static_cast<std::size_t>(code);
  if (i >= swallowed_.size()) return;
  if (!down && swallowed_[i]) {
    swallowed_[i] = false;  // the release of a player key
    return;
  }
  const PlayerKey action = down ? player_key(event.keysym, controls_.help_shown()) : PlayerKey::none;
  if (action != PlayerKey::none) {
    swallowed_[i] = true;
    if (event.repeat == 0 || repeats(action)) perform(action);
    return;
  }
  // A held key's repeats change nothing the port shows.
  if (event.repeat == 0) machine_.keyboard.key_event(port_code(code, down));
}

void SdlHost::perform(PlayerKey action) {
  apply(controls_.perform(action, Clock::now()));
  switch (action) {
    case PlayerKey::fullscreen:
      display_.toggle_fullscreen();
      break;
    case PlayerKey::screenshot:
      screenshot();
      break;
    case PlayerKey::quit:
      request_end(EndReason::quit_key);
      break;
    case PlayerKey::restart:
      restart_ = true;
      break;
    case PlayerKey::crt:
      display_.set_crt(crt::next_mode(display_.crt()));
      notify(crt_notice(display_.crt(), crt::shown(display_.crt(), crt::rows_per_line(display_.output_size()))));
      break;
    default:
      if (is_move(action)) move_to(action);
      break;
  }
  watch_.invalidate();
}

void SdlHost::apply(const Controls::Changes& changes) {
  if (changes.pause) apply_pause();
  if (changes.gain) audio_.set_gain(controls_.gain());
}

void SdlHost::apply_pause() {
  const bool paused = controls_.paused();
  if (audio_.is_open()) {
    audio_.set_running(!paused);  // a short fade, then no samples and no ticks
  } else {
    machine_.timer.set_paused(paused);  // the timer thread's ticks, when there is no device
  }
  watch_.invalidate();
}

void SdlHost::notify(const std::string& notice) {
  controls_.notify(notice, Clock::now());
  watch_.invalidate();
}

void SdlHost::hold_while_paused() {
  if (!controls_.paused()) return;
  while (controls_.paused()) {
    const Clock::time_point now = Clock::now();
    if ((watch_.requested() || overlay_changed(now)) && !minimised_) {
      draw(now);
      display_.present();
    }
    std::this_thread::sleep_for(kPausedSleep);
    pump();
    honour_requests();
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

std::vector<std::string> SdlHost::status_now(Clock::time_point now) const {
  return controls_.status(now, run_.stage(), run_.frame(), song_step ? song_step() : -1, place());
}

bool SdlHost::overlay_changed(Clock::time_point now) const {
  return controls_.help_shown() != shown_help_ || status_now(now) != shown_status_;
}

void SdlHost::draw(Clock::time_point now) {
  const bool cursor_on = watch_.cursor_on(now);
  IndexedFrame frame{machine_.video.memory(), kGraphicsWidth, kGraphicsHeight, palette_.data()};
  if (watch_.mode() == kModeText) {
    text_to_indices(machine_.text, cursor_on, text_pixels_.data());
    text_palette(palette_);
    frame = {text_pixels_.data(), kTextPixelWidth, kTextPixelHeight, palette_.data()};
  } else {
    graphics_palette(machine_.video, palette_);
  }
  watch_.drawn(machine_.text, now);
  shown_status_ = status_now(now);
  shown_help_ = controls_.help_shown();
  const OverlayImage status = render_panel(shown_status_);
  std::vector<Panel> panels;
  if (controls_.help_shown()) panels.push_back({&help_image_, PanelPlace::centre});
  panels.push_back({&status, PanelPlace::corner});
  display_.draw(frame, panels);
}

bool SdlHost::snapshot(std::vector<uint32_t>& xrgb, Size& size) {
  draw(Clock::now());
  size = display_.output_size();
  return display_.read(xrgb, size);
}

void SdlHost::present(Clock::time_point now) {
  if (!minimised_) display_.present();
  controls_.presented(now);
  if (on_present) on_present(now);
}

// The picture is taken now; its file is written by the saver's thread, and reported from pump().
void SdlHost::screenshot() {
  Shot shot = take_shot(machine_.video, machine_.text, watch_.cursor_on(Clock::now()));
  shot.when = std::time(nullptr);
  shot.folder = options_.screenshot_dir;
  shot.raw = options_.screenshot_raw;
  shot.crt = display_.crt_rows_shown() > 0;
  shot.mask = display_.mask();
  if (saver_.save(std::move(shot))) return;
  say("screenshot skipped: " + std::to_string(ScreenshotSaver::kMostWaiting) + " are still being saved");
  notify("screenshot skipped");
}

// A line for each shot saved since the last look, and the last one in the window's corner.
void SdlHost::report_screenshots() {
  for (const ScreenshotSaver::Result& r : saver_.done()) {
    if (!r.fallback.empty() && r.fallback != said_fallback_) say(r.fallback);  // once, not at every shot
    said_fallback_ = r.fallback;
    if (r.path.empty()) {
      say(r.error);
      notify("screenshot failed");
      continue;
    }
    const std::string where = clean_path(r.path);
    say("screenshot saved to " + where);
    notify("saved " + short_path(where));
  }
}

}  // namespace plat
