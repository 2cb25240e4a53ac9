// surface_canvas: the picture drawn by the processor straight into the window's surface, which SDL
// only presents; the bars filled when the layout changes, only what changed shown again.
#include <algorithm>
#include <array>

#include "../crt/crt_scaler.h"
#include "canvas.h"

namespace plat {

namespace {

constexpr std::size_t kMostRects = 16;  // beyond that a present shows the whole window

bool usable(const SDL_Surface* s) {
  if (s == nullptr || s->format == nullptr) return false;
  const SDL_PixelFormat& f = *s->format;
  return f.BytesPerPixel == 4 && f.Rloss == 0 && f.Gloss == 0 && f.Bloss == 0;
}

SDL_Rect sdl_rect(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

class SurfaceCanvas final : public Canvas {
 public:
  explicit SurfaceCanvas(SDL_Window* window) : window_(window) {}

  Size size() const override {
    Size s;
    SDL_GetWindowSize(window_, &s.w, &s.h);
    return s;
  }
  bool begin() override;
  void fill_bars(Size out, const Rect& picture) override;
  void draw_picture(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture,
                    const std::vector<Rect>& covered) override;
  void draw_panel(std::size_t slot, const OverlayImage& image, const Rect& at) override;
  void present() override;
  void invalidate() override { whole_ = true; }
  bool read(std::vector<uint32_t>& xrgb, Size size) override;

 private:
  void changed(const Rect& r);
  void fill(const SDL_Rect& r);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* drawn_on_ = nullptr;  // the surface of the last draw, and its size
  Size drawn_size_{};
  bool whole_ = true;  // the next present shows the whole surface
  Rect picture_{};
  std::vector<Rect> panels_;  // where this draw's panels went
  std::vector<Rect> before_;  // and the last draw's
  std::vector<SDL_Rect> changed_;
  std::array<uint32_t, 256> mapped_{};  // the frame's palette in the surface's format
  PictureStyle style_{};
  FrameMemory memory_;  // the frame the picture on the surface shows
  Scaler scaler_;
  crt::CrtScaler crt_;
};

bool SurfaceCanvas::begin() {
  surface_ = SDL_GetWindowSurface(window_);
  if (!usable(surface_)) return false;
  // A new surface (the window was resized) holds nothing yet.
  const Size size{surface_->w, surface_->h};
  if (surface_ != drawn_on_ || !(size == drawn_size_)) whole_ = true;
  drawn_on_ = surface_;
  drawn_size_ = size;
  before_.swap(panels_);
  panels_.clear();
  return true;
}

void SurfaceCanvas::changed(const Rect& r) {
  if (r.w <= 0 || r.h <= 0) return;
  if (changed_.size() >= kMostRects) whole_ = true;
  if (!whole_) changed_.push_back(sdl_rect(r));
}

void SurfaceCanvas::fill(const SDL_Rect& r) {
  if (r.w > 0 && r.h > 0) SDL_FillRect(surface_, &r, SDL_MapRGB(surface_->format, 0, 0, 0));
}

// The bars keep their black between draws; only where the last draw's panels lay over them is
// black again, since a panel is blended over what is under it.
void SurfaceCanvas::fill_bars(Size out, const Rect& picture) {
  const std::array<Rect, 4> bars = bars_around(out, picture);
  if (whole_ || !(picture == picture_)) {
    whole_ = true;
    for (const Rect& bar : bars) fill(sdl_rect(bar));
  } else {
    for (const Rect& p : before_)
      for (const Rect& bar : bars) {
        const SDL_Rect panel = sdl_rect(p);
        const SDL_Rect b = sdl_rect(bar);
        SDL_Rect under{};
        if (SDL_IntersectRect(&panel, &b, &under) == SDL_TRUE) fill(under);
      }
    for (const Rect& p : before_) changed(p);
  }
  picture_ = picture;
}

void SurfaceCanvas::draw_picture(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture,
                                 const std::vector<Rect>& covered) {
  if (picture.x < 0 || picture.y < 0 || picture.w <= 0 || picture.h <= 0 || picture.x + picture.w > surface_->w ||
      picture.y + picture.h > surface_->h)
    return;
  for (std::size_t i = 0; i < mapped_.size(); ++i) {
    const uint32_t c = frame.palette[i];
    mapped_[i] = SDL_MapRGB(surface_->format, static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                            static_cast<uint8_t>(c));
  }
  IndexedFrame mapped = frame;
  mapped.palette = mapped_.data();
  // The picture on the surface is kept: only what changed is drawn again, and what the panels of the
  // last draw and of this one lie over (a panel is blended over what is under it).
  if (whole_ || !(style == style_)) memory_.forget();
  style_ = style;
  Damage damage = memory_.compare(mapped);
  for (const std::vector<Rect>* panels : {static_cast<const std::vector<Rect>*>(&before_), &covered})
    for (const Rect& p : *panels) damage.painted.push_back({p.x - picture.x, p.y - picture.y, p.w, p.h});
  if (SDL_LockSurface(surface_) != 0) {
    memory_.forget();
    return;
  }
  auto* origin = static_cast<uint8_t*>(surface_->pixels) + static_cast<std::ptrdiff_t>(picture.y) * surface_->pitch +
                 static_cast<std::ptrdiff_t>(picture.x) * 4;
  auto* pixels = reinterpret_cast<uint32_t*>(origin);
  const std::vector<Rect> drawn =
      style.crt_rows > 0 ? crt_.draw(mapped, style.mask, {picture.w, picture.h}, pixels, surface_->pitch, damage)
                         : scaler_.draw(mapped, style.scaling, {picture.w, picture.h}, pixels, surface_->pitch, damage);
  SDL_UnlockSurface(surface_);
  for (const Rect& r : drawn) changed({r.x + picture.x, r.y + picture.y, r.w, r.h});
}

void SurfaceCanvas::draw_panel(std::size_t, const OverlayImage& image, const Rect& at) {
  // Whole-pixel zooms repeat pixels and keep the font crisp; a panel shrunk to fit is filtered.
  const bool zoomed = at.w % image.width == 0 && at.h % image.height == 0;
  std::vector<uint32_t> shrunk;
  if (!zoomed) shrunk = smooth_image(image.argb.data(), {image.width, image.height}, {at.w, at.h});
  const uint32_t* pixels = zoomed ? image.argb.data() : shrunk.data();
  const Size size = zoomed ? Size{image.width, image.height} : Size{at.w, at.h};
  SDL_Surface* panel = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), size.w, size.h, 32, size.w * 4,
                                                          SDL_PIXELFORMAT_ARGB8888);
  if (panel == nullptr) return;
  SDL_SetSurfaceBlendMode(panel, SDL_BLENDMODE_BLEND);
  SDL_Rect r = sdl_rect(at);
  if (size == Size{at.w, at.h}) {
    SDL_BlitSurface(panel, nullptr, surface_, &r);
  } else {
    SDL_BlitScaled(panel, nullptr, surface_, &r);
  }
  SDL_FreeSurface(panel);
  panels_.push_back(at);
  changed(at);
}

void SurfaceCanvas::present() {
  if (whole_) {
    SDL_UpdateWindowSurface(window_);
  } else if (!changed_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size()));
  }
  changed_.clear();
  whole_ = false;
}

bool SurfaceCanvas::read(std::vector<uint32_t>& xrgb, Size size) {
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (!usable(s) || size.w <= 0 || size.h <= 0 || size.w > s->w || size.h > s->h) return false;
  xrgb.assign(static_cast<std::size_t>(size.w) * size.h, 0);
  return SDL_ConvertPixels(size.w, size.h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, xrgb.data(),
                           size.w * 4) == 0;
}

}  // namespace

std::unique_ptr<Canvas> surface_canvas(SDL_Window* window) {
  if (!usable(SDL_GetWindowSurface(window))) return nullptr;
  return std::make_unique<SurfaceCanvas>(window);
}

}  // namespace plat
