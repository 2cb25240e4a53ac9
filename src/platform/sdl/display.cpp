// display: window creation at its start size and place, who draws, fullscreen, the layout and the panels.
#include "display.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "x11.h"

namespace plat {

namespace {

constexpr std::chrono::milliseconds kFrameAnswer{250};  // how long a window manager may take to tell its frame
constexpr int kLargestSide = 8192;                      // beyond any display's, and the window's memory stays bounded

SDL_Rect usable_desktop() {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return {0, 0, 960, 720};
  return r;
}

// A remembered position counts only while some display still shows the window's top-left corner.
bool on_some_display(SDL_Point p) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return true;
  }
  return false;
}

// The largest the window may be: the box around all displays (so that it may span them and fullscreen
// fits), or the size it was opened at when that is larger (--scale), and never more than kLargestSide
// across or down.
Size largest_window(Size opened) {
  SDL_Rect all{};
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0) SDL_UnionRect(&all, &r, &all);
  }
  return {std::min(std::max(all.w, opened.w), kLargestSide), std::min(std::max(all.h, opened.h), kLargestSide)};
}

bool size_chosen(const DisplayOptions& options) {
  return options.scale > 0 || (options.place.size.w > 0 && options.place.size.h > 0);
}

Size start_size(const DisplayOptions& options, Size usable) {
  if (options.scale > 0 || !size_chosen(options)) return start_window_size(options.scale, usable);
  // A remembered size, no larger than the desktop is now.
  return {std::min(options.place.size.w, std::max(320, usable.w)),
          std::min(options.place.size.h, std::max(240, usable.h))};
}

}  // namespace

bool drawing_from_name(const std::string& name, Drawing& out) {
  const std::pair<const char*, Drawing> names[] = {
      {"auto", Drawing::automatic}, {"cpu", Drawing::cpu}, {"gpu", Drawing::gpu}};
  for (const auto& [n, d] : names)
    if (name == n) {
      out = d;
      return true;
    }
  return false;
}

Display::~Display() { close(); }

bool Display::make_window(Size size, SDL_Point at, std::string& error) {
  // Hidden until it is drawn on, since an OpenGL renderer has SDL make the window anew.
  window_ = SDL_CreateWindow("flamecube", at.x, at.y, size.w, size.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) error = SDL_GetError();
  return window_ != nullptr;
}

// SDL's renderer where it has a GPU under it (or where asked for); otherwise, and where asked for,
// the window's own surface, drawn by the processor.
bool Display::make_canvas(Drawing drawing, bool vsync, std::string& error) {
  std::string name;
  const auto create_renderer = [&] {
    SDL_Renderer* r = SDL_CreateRenderer(window_, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (r == nullptr) error = SDL_GetError();
    return r;
  };
  SDL_Renderer* renderer = nullptr;
  if (drawing != Drawing::cpu) {
    renderer = create_renderer();
    if (renderer == nullptr) return false;
    if (renders_in_software(renderer, name) && drawing == Drawing::automatic) {
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
    }
  }
  if (renderer == nullptr) {
    // An OpenGL renderer left an OpenGL window behind: a plain one instead, as it was.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0) {
      int w = 0;
      int h = 0;
      SDL_Point at{};
      SDL_GetWindowSize(window_, &w, &h);
      SDL_GetWindowPosition(window_, &at.x, &at.y);
      SDL_DestroyWindow(window_);
      if (!make_window({w, h}, at, error)) return false;
    }
    canvas_ = surface_canvas(window_);
    if (canvas_ != nullptr) {
      drawing_ = name.empty() ? "cpu" : "cpu, for " + name;
      return true;
    }
    // No surface of its own to draw on (Wayland's windows have none): SDL's renderer after all.
    renderer = create_renderer();
    if (renderer == nullptr) return false;
    renders_in_software(renderer, name);
  }
  canvas_ = renderer_canvas(renderer);
  drawing_ = "gpu: " + name;
  return true;
}

bool Display::open(const DisplayOptions& options, std::string& error) {
  scaling_ = options.scaling;
  crt_ = options.crt;
  mask_ = options.mask;
  // The window's surface goes straight to the display; SDL would otherwise put it through a renderer
  // of its own, on OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Rect usable = usable_desktop();
  Size size = start_size(options, {usable.w, usable.h});
  const bool placed = options.place.position && on_some_display(*options.place.position);
  SDL_Point at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
  if (placed) at = *options.place.position;
  if (!make_window(size, at, error) || !make_canvas(options.drawing, options.vsync, error)) {
    close();
    return false;
  }
  if (!size_chosen(options)) {
    // The start size leaves room for the window manager's title bar and borders.
    const FrameExtents frame = frame_extents(window_, kFrameAnswer);
    const int across = frame.left + frame.right;
    const int down = frame.top + frame.bottom;
    size = start_window_size(0, {usable.w - across, usable.h - down});
    SDL_SetWindowSize(window_, size.w, size.h);
    if (!placed && (across > 0 || down > 0))  // the frame, not the inside, centred
      SDL_SetWindowPosition(window_, usable.x + (usable.w - size.w - across) / 2,
                            usable.y + (usable.h - size.h - down) / 2);
  }
  largest_ = largest_window(size);
  SDL_SetWindowMaximumSize(window_, largest_.w, largest_.h);
  set_icon(options.icon, options.icon_size);
  SDL_ShowWindow(window_);
  watch_for_external_destroy(window_);
  watch_for_lost_display(window_);
  if (options.fullscreen) set_fullscreen(true);
  // Black until the first frame.
  if (canvas_->begin()) {
    const Size out = canvas_->size();
    canvas_->fill_bars(out, {0, 0, 0, 0});
    canvas_->present();
  }
  return true;
}

void Display::set_icon(const std::vector<uint8_t>& rgba, int size) {
  if (size <= 0 || rgba.size() != static_cast<std::size_t>(size) * size * 4) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), size, size, 32, size * 4,
                                                         SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window_, icon);  // SDL keeps its own copy
  SDL_FreeSurface(icon);
}

void Display::close() {
  if (display_lost()) {
    // The X server is gone: destroying the canvas or the window would wait for its answers.
    static_cast<void>(canvas_.release());
    window_ = nullptr;
    return;
  }
  if (window_ != nullptr) stop_watching(window_);
  canvas_.reset();
  panel_rects_.clear();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    destroyed();
  }
  window_ = nullptr;
}

Size Display::output_size() const { return canvas_ != nullptr ? canvas_->size() : Size{}; }

// A window made larger than that (by a window manager that ignores the largest size it was given, or
// by a tool) is brought back before anything is drawn at its size.
void Display::keep_within_largest() {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w > largest_.w || h > largest_.h) SDL_SetWindowSize(window_, std::min(w, largest_.w), std::min(h, largest_.h));
}

void Display::draw(const IndexedFrame& frame, const std::vector<Panel>& panels) {
  if (canvas_ == nullptr || frame.pixels == nullptr) return;
  keep_within_largest();
  if (!canvas_->begin()) return;
  // The one place the picture is laid out: from the drawable size as it is now. With the CRT look the
  // picture is as tall as whole rows a line make it.
  const Size out = canvas_->size();
  const int rows = crt::rows_per_line(out);
  PictureStyle style{scaling_, crt::shown(crt_, rows) ? rows : 0, mask_};
  crt_rows_ = style.crt_rows;
  picture_ = style.crt_rows > 0 ? crt::picture_rect(out, rows)
                                : plat::picture_rect(scaling_, {frame.width, frame.height}, out);
  place_panels(panels, out, picture_);
  canvas_->fill_bars(out, picture_);
  canvas_->draw_picture(frame, style, picture_, panel_rects_);
  draw_panels(panels);
}

// Where each panel goes: the status corner or the middle, over the picture and the bars.
void Display::place_panels(const std::vector<Panel>& panels, Size out, const Rect& picture) {
  panel_rects_.clear();
  for (const Panel& p : panels) {
    const OverlayImage& image = *p.image;
    const Size size{image.width, image.height};
    if (image.width <= 0 || image.height <= 0) {
      panel_rects_.push_back({});
      continue;
    }
    panel_rects_.push_back(p.place == PanelPlace::corner ? corner_panel(out, picture, size)
                                                         : centred_panel(out, picture, size));
  }
}

// The one place the overlay is drawn: each panel in its place.
void Display::draw_panels(const std::vector<Panel>& panels) {
  for (std::size_t i = 0; i < panels.size(); ++i)
    if (panel_rects_[i].w > 0) canvas_->draw_panel(i, *panels[i].image, panel_rects_[i]);
  // Empty panels have no place.
  panel_rects_.erase(std::remove_if(panel_rects_.begin(), panel_rects_.end(), [](const Rect& r) { return r.w <= 0; }),
                     panel_rects_.end());
}

bool Display::read(std::vector<uint32_t>& xrgb, Size size) { return canvas_ != nullptr && canvas_->read(xrgb, size); }

void Display::present() {
  if (canvas_ != nullptr) canvas_->present();
}

void Display::invalidate() {
  if (canvas_ != nullptr) canvas_->invalidate();
}

WindowPlace Display::current_place() const {
  WindowPlace place;
  if (window_ == nullptr) return place;
  SDL_GetWindowSize(window_, &place.size.w, &place.size.h);
  SDL_Point p{};
  SDL_GetWindowPosition(window_, &p.x, &p.y);
  // SDL places a window's frame where it is told, but reports where its inside is: the frame's
  // place is the one that brings the window back to the same spot.
  int top = 0;
  int left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    p.x -= left;
    p.y -= top;
  }
  place.position = p;
  return place;
}

WindowPlace Display::windowed_place() const { return fullscreen_ ? before_fullscreen_ : current_place(); }

void Display::set_fullscreen(bool on) {
  if (window_ == nullptr || on == fullscreen_) return;
  if (on) {
    before_fullscreen_ = current_place();
    by_hand_ = !fullscreen_by_window_manager(window_);
  }
  fullscreen_ = on;
  if (!by_hand_) {
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  } else if (on) {
    // Nobody else will: the window itself covers the display it is on.
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
  } else {
    const WindowPlace& back = before_fullscreen_;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, back.size.w, back.size.h);
    SDL_SetWindowPosition(window_, back.position ? back.position->x : SDL_WINDOWPOS_CENTERED,
                          back.position ? back.position->y : SDL_WINDOWPOS_CENTERED);
    by_hand_ = false;
  }
  SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);  // no mouse pointer over a fullscreen picture
}

}  // namespace plat
