// display: window creation at its start size and place, fullscreen, the three scalings and the panels.
#include "display.h"

#include <algorithm>

#include "x11.h"

namespace plat {

namespace {

Size usable_desktop() {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return {960, 720};
  return {r.w, r.h};
}

// A remembered position counts only while some display still shows the window's top-left corner.
bool on_some_display(SDL_Point p) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&p, &r)) return true;
  }
  return false;
}

Size start_size(const DisplayOptions& options) {
  const Size usable = usable_desktop();
  if (options.scale > 0 || options.place.size.w <= 0 || options.place.size.h <= 0)
    return start_window_size(options.scale, usable);
  // A remembered size, no larger than the desktop is now.
  return {std::min(options.place.size.w, std::max(320, usable.w)),
          std::min(options.place.size.h, std::max(240, usable.h))};
}

void destroy(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

}  // namespace

Display::~Display() { close(); }

bool Display::open(const DisplayOptions& options, std::string& error) {
  scaling_ = options.scaling;
  const Size size = start_size(options);
  int x = SDL_WINDOWPOS_CENTERED;
  int y = SDL_WINDOWPOS_CENTERED;
  if (options.place.position && on_some_display(*options.place.position)) {
    x = options.place.position->x;
    y = options.place.position->y;
  }
  // Always opened as a window, fullscreen following the same way as from the keyboard; hidden until
  // the renderer is made, since an OpenGL one has SDL make the window anew.
  window_ = SDL_CreateWindow("flamecube", x, y, size.w, size.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  const Uint32 render_flags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, render_flags);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    close();
    return false;
  }
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  set_icon(options.icon, options.icon_size);
  SDL_ShowWindow(window_);
  watch_for_external_destroy(window_);
  if (options.fullscreen) set_fullscreen(true);
  // Black until the first frame.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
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
  if (window_ != nullptr) stop_watching(window_);
  destroy(source_);
  destroy(stage_);
  for (SDL_Texture*& t : panel_textures_) destroy(t);
  panel_textures_.clear();
  panel_sizes_.clear();
  source_size_ = stage_size_ = {};
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    destroyed();
  }
  window_ = nullptr;
}

Size Display::output_size() const {
  Size s;
  if (renderer_ != nullptr) SDL_GetRendererOutputSize(renderer_, &s.w, &s.h);
  return s;
}

uint32_t Display::window_id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

SDL_Texture* Display::source_for(int width, int height) {
  if (source_ != nullptr && source_size_ == Size{width, height}) return source_;
  destroy(source_);
  source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  source_size_ = {width, height};
  return source_;
}

SDL_Texture* Display::stage_for(Size size) {
  if (stage_ != nullptr && stage_size_ == size) return stage_;
  destroy(stage_);
  stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, size.w, size.h);
  if (stage_ != nullptr) SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
  stage_size_ = size;
  return stage_;
}

void Display::draw(const uint32_t* xrgb, int width, int height, const std::vector<Panel>& panels) {
  if (renderer_ == nullptr) return;
  SDL_Texture* source = source_for(width, height);
  if (source == nullptr) return;
  SDL_UpdateTexture(source, nullptr, xrgb, width * 4);
  // The one place the picture is laid out: from the drawable size as it is now.
  const Size out = output_size();
  picture_ = plat::picture_rect(scaling_, {width, height}, out);
  fill_bars(out, picture_);
  draw_picture(source, {width, height}, picture_);
  draw_panels(panels, out, picture_);
}

void Display::draw_picture(SDL_Texture* source, Size source_size, const Rect& picture) {
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  SDL_SetTextureScaleMode(source, scaling_ == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_Texture* target = nullptr;
  if (scaling_ == Scaling::sharp && targets_) {
    const Size stage = integer_stage(source_size, {picture.w, picture.h});
    // At a whole multiple the nearest-neighbour copy is the final picture; otherwise it is staged.
    if (!(stage == Size{picture.w, picture.h})) target = stage_for(stage);
  }
  if (target != nullptr && SDL_SetRenderTarget(renderer_, target) == 0) {
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
  }
}

// Every pixel outside the picture black; the picture covers the rest.
void Display::fill_bars(Size out, const Rect& picture) {
  const int right = picture.x + picture.w;
  const int bottom = picture.y + picture.h;
  const SDL_Rect bars[4] = {
      {0, 0, out.w, picture.y},                      // above
      {0, bottom, out.w, out.h - bottom},            // below
      {0, picture.y, picture.x, picture.h},          // left
      {right, picture.y, out.w - right, picture.h},  // right
  };
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (const SDL_Rect& bar : bars)
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
}

// The one place the overlay is drawn: each panel in its place, over the picture and the bars.
void Display::draw_panels(const std::vector<Panel>& panels, Size out, const Rect& picture) {
  panel_rects_.clear();
  if (panel_textures_.size() < panels.size()) {
    panel_textures_.resize(panels.size(), nullptr);
    panel_sizes_.resize(panels.size());
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const OverlayImage& image = *panels[i].image;
    if (image.width <= 0 || image.height <= 0) continue;
    SDL_Texture*& texture = panel_textures_[i];
    if (texture == nullptr || !(panel_sizes_[i] == Size{image.width, image.height})) {
      destroy(texture);
      texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, image.width,
                                  image.height);
      if (texture == nullptr) continue;
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      panel_sizes_[i] = {image.width, image.height};
    }
    SDL_UpdateTexture(texture, nullptr, image.argb.data(), image.width * 4);
    const Size size{image.width, image.height};
    const Rect r =
        panels[i].place == PanelPlace::corner ? corner_panel(out, picture, size) : centred_panel(out, picture, size);
    // Whole-pixel zooms keep the font crisp; a panel shrunk to fit is filtered.
    SDL_SetTextureScaleMode(texture, r.w % image.width == 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect at{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, texture, nullptr, &at);
    panel_rects_.push_back(r);
  }
}

bool Display::read(std::vector<uint32_t>& xrgb, Size size) {
  if (renderer_ == nullptr || size.w <= 0 || size.h <= 0) return false;
  xrgb.assign(static_cast<std::size_t>(size.w) * size.h, 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, xrgb.data(), size.w * 4) == 0;
}

void Display::present() {
  if (renderer_ != nullptr) SDL_RenderPresent(renderer_);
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
