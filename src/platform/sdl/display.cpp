// display: window creation at the start size, the two-step scaling and the overlay.
#include "display.h"

#include <algorithm>

namespace plat {

namespace {

Size usable_desktop() {
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return {960, 720};
  return {r.w, r.h};
}

void destroy(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

}  // namespace

Display::~Display() { close(); }

bool Display::open(const DisplayOptions& options, std::string& error) {
  const Size size = start_window_size(options.scale, usable_desktop());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("flamecube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  if (options.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  const Uint32 render_flags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(window_, -1, render_flags);
  if (renderer_ == nullptr) {
    error = SDL_GetError();
    close();
    return false;
  }
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  // Black until the first frame.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

void Display::close() {
  destroy(source_);
  destroy(stage_);
  destroy(overlay_);
  source_size_ = stage_size_ = overlay_size_ = {};
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_ != nullptr) SDL_DestroyWindow(window_);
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
  if (source_ != nullptr) SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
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

void Display::draw(const uint32_t* xrgb, int width, int height, const OverlayImage* overlay) {
  if (renderer_ == nullptr) return;
  SDL_Texture* source = source_for(width, height);
  if (source == nullptr) return;
  SDL_UpdateTexture(source, nullptr, xrgb, width * 4);

  const Rect picture = fit_4_3(output_size());
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  fill_bars(picture);
  const Size stage = integer_stage({width, height}, {picture.w, picture.h});
  SDL_Texture* target = nullptr;
  // At a whole multiple the nearest-neighbour copy is the final picture; otherwise it is staged.
  if (targets_ && !(stage == Size{picture.w, picture.h})) target = stage_for(stage);
  if (target != nullptr && SDL_SetRenderTarget(renderer_, target) == 0) {
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
  }
  if (overlay != nullptr && overlay->width > 0) draw_overlay(*overlay, picture);
}

// Every pixel outside the picture black; the picture covers the rest.
void Display::fill_bars(const Rect& picture) {
  const Size out = output_size();
  SDL_Rect bars[2];
  int n = 0;
  if (picture.x > 0) {
    bars[n++] = {0, 0, picture.x, out.h};
    bars[n++] = {picture.x + picture.w, 0, out.w - picture.x - picture.w, out.h};
  } else if (picture.y > 0) {
    bars[n++] = {0, 0, out.w, picture.y};
    bars[n++] = {0, picture.y + picture.h, out.w, out.h - picture.y - picture.h};
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (n > 0) SDL_RenderFillRects(renderer_, bars, n);
}

void Display::draw_overlay(const OverlayImage& overlay, const Rect& picture) {
  if (overlay_ == nullptr || !(overlay_size_ == Size{overlay.width, overlay.height})) {
    destroy(overlay_);
    overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, overlay.width,
                                 overlay.height);
    if (overlay_ == nullptr) return;
    SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
    overlay_size_ = {overlay.width, overlay.height};
  }
  SDL_UpdateTexture(overlay_, nullptr, overlay.argb.data(), overlay.width * 4);
  // A whole-pixel scale keeps the font crisp: 1 below 960 rows of picture, 2 from 960, and so on.
  const int k = std::max(1, picture.h / 480);
  const int margin = 8 * k;
  const SDL_Rect at{picture.x + margin, picture.y + margin, overlay.width * k, overlay.height * k};
  SDL_RenderCopy(renderer_, overlay_, nullptr, &at);
}

bool Display::read(std::vector<uint32_t>& xrgb, Size size) {
  if (renderer_ == nullptr || size.w <= 0 || size.h <= 0) return false;
  xrgb.assign(static_cast<std::size_t>(size.w) * size.h, 0);
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, xrgb.data(), size.w * 4) == 0;
}

void Display::present() {
  if (renderer_ != nullptr) SDL_RenderPresent(renderer_);
}

void Display::toggle_fullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);  // no mouse pointer over a fullscreen picture
}

}  // namespace plat
