// web_host: frames and the text screen as RGBA for the page, paced here; the waits are the page's.
// With the look they are drawn at the page's pixels by the same scaler as the window's.
#include "web_host.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "../common/rgb.h"
#include "../headless/headless.h"
#include "../player/overlay.h"
#include "keycodes.h"

// The page's side (host_library.js): present() returns once the frame is shown, `delay_ms` after
// the call; idle() a little later; show() replaces what the canvas shows at once (`shown_height`:
// as Picture's); paused() and gain() carry the player's pause and volume to the
// page's clock and sound; remember() keeps a setting for the page's next visit.
extern "C" {
void flamecube_web_present(const uint8_t* rgba, int width, int height, int shown_height, double delay_ms);
void flamecube_web_show(const uint8_t* rgba, int width, int height, int shown_height);
void flamecube_web_remember(const char* key, const char* value);
void flamecube_web_idle();
void flamecube_web_paused(int paused);
void flamecube_web_gain(double gain);
}

namespace plat {

namespace {

constexpr std::size_t kMaxPixels = static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight;

// What a page does not offer: it does not quit or save screenshots.
bool page_offers(PlayerKey key) { return key != PlayerKey::quit && key != PlayerKey::screenshot; }

constexpr uint8_t kEscapeMake = 0x01;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

std::vector<KeyHelp> page_key_help() {
  std::vector<KeyHelp> keys;
  for (const KeyHelp& k : key_help())
    if (k.page) keys.push_back(k);
  return keys;
}

WebHost::WebHost(Machine& machine, const RunState& run, int fps, crt::Mode crt, crt::Mask mask)
    : machine_(machine),
      run_(run),
      pacer_(fps),
      controls_({/*hints=*/true, 100, false}, Clock::now()),
      crt_(crt),
      mask_(mask) {
  flamecube_web_gain(controls_.gain());
}

void WebHost::restarted() {
  restarting_ = false;  // R's release is still the player's: swallowed_ stays
  pacer_.reanchor();
  watch_ = TextWatch{};
  target_ = asked_;
  asked_.reset();
  frames_ = 0;
}

void WebHost::set_timeline(const Timeline& timeline) {
  timeline_ = timeline;
  controls_.set_timeline(timeline);
}

std::optional<Place> WebHost::place() const { return place_of(run_, machine_.timer.ticks()); }

void WebHost::ask(const Place& to) {
  asked_ = to;
  if (restarting_) return;
  restarting_ = true;
  machine_.keyboard.set(kEscapeMake);  // every scene and the final wait end at once
}

bool WebHost::loop(const Place& first) {
  if (!controls_.looping() || restarting_) return false;
  asked_ = first;
  restarting_ = true;
  return true;
}

bool WebHost::seek_to(double seconds) {
  if (!timeline_ || restarting_ || target_ || !place()) return false;
  const double units = std::max(0.0, seconds) * static_cast<double>(timeline_->units_per_second());
  ask(timeline_->at_units(static_cast<uint64_t>(units)));
  return true;
}

void WebHost::arrive() {
  target_.reset();
  pacer_.reanchor();
  watch_.invalidate();
  if (arrived) arrived(*place());
  flamecube_web_paused(controls_.paused() ? 1 : 0);  // the page's waits are held again, if paused
  if (controls_.paused()) show_now();                // a step's frame is seen while paused
}

void WebHost::mode_set(uint8_t mode) { watch_.mode_set(mode, Clock::now()); }

void WebHost::set_view(Size view) {
  const bool changed = !(view == view_);
  view_ = view;
  if (changed && drawn_ && controls_.paused()) show_now();
}

void WebHost::show_now() {
  const Picture p = draw();
  flamecube_web_show(p.rgba, p.width, p.height, p.shown_height);
}

WebHost::Picture WebHost::draw() {
  drawn_ = true;
  const Clock::time_point now = Clock::now();
  const bool text = watch_.mode() == kModeText;
  if (crt_shown()) {
    const Picture p =
        draw_look(text ? crt::text_frame(machine_.text, watch_.cursor_on(now)) : crt::graphics_frame(machine_.video));
    watch_.drawn(machine_.text, now);
    return p;
  }
  look_size_ = {};
  // Each pixel's palette index looked up once in the mode's colours, straight into RGBA.
  std::array<std::array<uint8_t, 4>, 256> colours{};
  const uint8_t* indices = nullptr;
  Picture p;
  if (text) {
    p.width = kTextPixelWidth;
    p.height = kTextPixelHeight;
    indices_.resize(kMaxPixels);
    text_to_indices(machine_.text, watch_.cursor_on(now), indices_.data());
    indices = indices_.data();
    for (std::size_t i = 0; i < 16; ++i)
      colours[i] = {kTextPalette[i][0], kTextPalette[i][1], kTextPalette[i][2], 0xFF};
  } else {
    p.width = kGraphicsWidth;
    p.height = kGraphicsHeight;
    indices = machine_.video.memory();
    const auto& dac = machine_.video.palette();
    for (std::size_t i = 0; i < colours.size(); ++i)
      colours[i] = {expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2]), 0xFF};
  }
  const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
  rgba_.resize(kMaxPixels * 4);
  for (std::size_t i = 0; i < count; ++i) std::memcpy(&rgba_[4 * i], colours[indices[i]].data(), 4);
  watch_.drawn(machine_.text, now);
  p.rgba = rgba_.data();
  return p;
}

WebHost::Picture WebHost::draw_look(const crt::ScreenFrame& frame) {
  const int rows = crt::rows_per_line(view_);
  const Size size = crt::picture_size(std::min(rows, kMostRows));
  if (!(size == look_size_)) {
    // Pixels of another size, or of the flat screen: all of it again.
    look_.assign(static_cast<std::size_t>(size.w) * static_cast<std::size_t>(size.h), 0);
    memory_.forget();
    look_size_ = size;
  }
  // Only what changed since the last frame: the page keeps nothing of its own between them.
  const Damage damage = memory_.compare(frame.view());
  scaler_.draw(frame.view(), mask_, size, look_.data(), static_cast<std::ptrdiff_t>(size.w) * 4, damage,
               crt::PixelOrder::rgba);
  return {reinterpret_cast<const uint8_t*>(look_.data()), size.w, size.h, crt::kLines * rows};
}

void WebHost::frame_shown() {
  if (restarting_) return;
  if (target_) {
    if (place() != target_) {
      ++frames_;
      run_due_ticks(machine_.timer, frames_, static_cast<uint64_t>(timeline_->fps()));
      return;
    }
    arrive();
  }
  const Picture p = draw();
  const Clock::time_point now = Clock::now();
  const Clock::time_point deadline = pacer_.next(now);
  flamecube_web_present(p.rgba, p.width, p.height, p.shown_height,
                        std::chrono::duration<double, std::milli>(deadline - now).count());
  controls_.presented(Clock::now());
}

void WebHost::idle() {
  if (restarting_) return;
  if (target_) {
    if (place() != target_) {
      machine_.timer.tick();  // the final wait's next poll, as the headless clock has it
      return;
    }
    arrive();
  }
  const Clock::time_point now = Clock::now();
  if (watch_.changed(machine_.text, now)) show_now();
  flamecube_web_idle();
}

WebHost::KeyAnswer WebHost::key(const KeyPress& press, const std::string& code, bool down, bool repeat) {
  if (!down && swallowed_.erase(code) > 0) return KeyAnswer::player;  // the release of a player key
  const PlayerKey action = down ? player_key(press, controls_.help_shown()) : PlayerKey::none;
  if (action != PlayerKey::none && page_offers(action)) {
    swallowed_.insert(code);
    if (repeat && !repeats(action)) return KeyAnswer::player;
    apply(controls_.perform(action, Clock::now()));
    if (is_move(action) && timeline_) {
      // From the place a move already asked for, else from the place shown.
      const std::optional<Place> now = asked_ ? asked_ : place();
      const std::optional<Move> to = move_from(action, *timeline_, now);
      if (!to || (!asked_ && now && to->place == *now)) return KeyAnswer::player;
      const bool ending = restarting_;
      ask(to->place);
      return ending ? KeyAnswer::player : KeyAnswer::restart;
    }
    if (action == PlayerKey::restart) {
      asked_.reset();
      restarting_ = true;
      machine_.keyboard.set(kEscapeMake);  // every scene and the final wait end at once
      return KeyAnswer::restart;
    }
    return action == PlayerKey::fullscreen ? KeyAnswer::fullscreen : KeyAnswer::player;
  }
  if (restarting_) return KeyAnswer::player;  // Escape stays down until the run is over
  // A held key's repeats change nothing the port shows.
  if (!repeat) {
    const uint8_t set1 = web_set1_code(code);
    machine_.keyboard.key_event(static_cast<uint8_t>(down ? set1 : set1 | 0x80));
  }
  return KeyAnswer::port;
}

void WebHost::set_hidden(bool hidden) {
  Controls::Changes c;
  c.pause = controls_.hold(hidden);
  apply(c);
}

void WebHost::apply(const Controls::Changes& changes) {
  if (changes.pause) {
    if (!controls_.paused()) pacer_.reanchor();  // the frames go on from now, not from before the pause
    flamecube_web_paused(controls_.paused() ? 1 : 0);
  }
  if (changes.gain) flamecube_web_gain(controls_.gain());
  if (changes.host == PlayerKey::crt) {
    crt_ = crt::next_mode(crt_);
    controls_.notify(crt_notice(crt_, crt_shown()), Clock::now());
    flamecube_web_remember("crt", crt::mode_name(crt_));
    show_now();  // seen at once, paused or not: the screen as it is now, in the new mode
  }
}

std::string WebHost::status_text() const {
  const int step = song_step ? song_step() : -1;
  return joined(controls_.status(Clock::now(), run_.stage(), run_.frame(), step, place()));
}

std::string WebHost::help_text() const {
  if (!controls_.help_shown()) return "";
  return joined(help_lines(page_key_help(), "flamecube: keys"));
}

}  // namespace plat
