// renderer_canvas: the picture through SDL's renderer: a streaming texture, the sharp scaling's
// whole-multiple render target, textures for the panels; and how to tell a renderer without a GPU.
#include <SDL_opengl.h>

#include <algorithm>
#include <cctype>

#include "../crt/crt_scaler.h"
#include "canvas.h"
#include "crt_gl.h"

namespace plat {

namespace {

// Takes the pointer by reference so that the owner's field becomes null, which the size checks
// below read as "create it again"; a second call does nothing.
void destroy(SDL_Texture*& texture) {
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = nullptr;
}

// Owns the renderer and the textures made from it. Textures are created on first use, kept between
// frames and replaced when the size they were made for changes; a failed creation leaves null, so
// the next frame tries again.
class RendererCanvas final : public Canvas {
 public:
  explicit RendererCanvas(SDL_Renderer* renderer)
      : renderer_(renderer), targets_(SDL_RenderTargetSupported(renderer) == SDL_TRUE) {}
  // The order matters: destroying an SDL renderer frees its textures too, so they go first.
  // `crt_gl_` is reset by hand because member destructors run after this body, when the renderer
  // would already be gone.
  ~RendererCanvas() override {
    crt_gl_.reset();
    destroy(source_);
    destroy(stage_);
    destroy(crt_picture_);
    for (SDL_Texture*& t : panel_textures_) destroy(t);
    SDL_DestroyRenderer(renderer_);
  }
  RendererCanvas(const RendererCanvas&) = delete;
  RendererCanvas& operator=(const RendererCanvas&) = delete;

  Size size() const override {
    Size s;
    SDL_GetRendererOutputSize(renderer_, &s.w, &s.h);
    return s;
  }
  bool begin() override { return true; }
  void fill_bars(Size out, const Rect& picture) override;
  void draw_picture(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture,
                    const std::vector<Rect>& covered) override;
  void draw_panel(std::size_t slot, const OverlayImage& image, const Rect& at) override;
  void present() override { SDL_RenderPresent(renderer_); }
  // `size` has to be the current output size: the null rectangle asks for the whole target,
  // written in rows `size.w` × 4 bytes apart. Call it before present(), after which the back
  // buffer's contents are undefined.
  bool read(std::vector<uint32_t>& xrgb, Size size) override {
    if (size.w <= 0 || size.h <= 0) return false;
    xrgb.assign(static_cast<std::size_t>(size.w) * size.h, 0);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, xrgb.data(), size.w * 4) == 0;
  }

 private:
  SDL_Texture* source_for(const IndexedFrame& frame);
  SDL_Texture* stage_for(Size size);
  void draw_crt(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture);

  SDL_Renderer* renderer_;
  bool targets_;                   // the renderer supports render targets
  SDL_Texture* source_ = nullptr;  // the frame as given
  Size source_size_{};
  SDL_Texture* stage_ = nullptr;  // sharp: the whole-multiple copy, filtered linearly
  Size stage_size_{};
  std::vector<SDL_Texture*> panel_textures_;
  std::vector<Size> panel_sizes_;
  // The CRT look: the GLSL pass where the renderer is OpenGL, else drawn by the processor into a
  // texture of the picture's size.
  bool crt_gl_tried_ = false;
  // Null both before the first CRT frame and after a failure; `crt_gl_tried_` tells the two apart,
  // so that a failed setup is not repeated every frame.
  std::unique_ptr<CrtGl> crt_gl_;
  crt::CrtScaler crt_;
  SDL_Texture* crt_picture_ = nullptr;
  Size crt_picture_size_{};
};

// The frame through its palette into the streaming texture.
SDL_Texture* RendererCanvas::source_for(const IndexedFrame& frame) {
  const Size size{frame.width, frame.height};
  if (source_ == nullptr || !(source_size_ == size)) {
    destroy(source_);
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.w, size.h);
    source_size_ = size;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (source_ == nullptr || SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return nullptr;
  for (int y = 0; y < size.h; ++y) {
    // `pitch` counts bytes and may exceed `size.w` × 4, so the row is found by byte address; the
    // frame's own rows are packed. Locked memory need not hold the previous frame, hence every
    // pixel is written.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
    const uint8_t* src = frame.pixels + static_cast<std::ptrdiff_t>(y) * size.w;
    for (int x = 0; x < size.w; ++x) row[x] = frame.palette[src[x]];
  }
  SDL_UnlockTexture(source_);
  return source_;
}

SDL_Texture* RendererCanvas::stage_for(Size size) {
  if (stage_ != nullptr && stage_size_ == size) return stage_;
  destroy(stage_);
  stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, size.w, size.h);
  // The filter belongs to the texture being read, so this governs the later copy from the stage to
  // the window, not the copy into the stage.
  if (stage_ != nullptr) SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
  stage_size_ = size;
  return stage_;
}

void RendererCanvas::draw_picture(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture,
                                  const std::vector<Rect>&) {
  if (style.crt_rows > 0) {
    draw_crt(frame, style, picture);
    return;
  }
  const Scaling scaling = style.scaling;
  SDL_Texture* source = source_for(frame);
  if (source == nullptr) return;
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  // Set on every draw because the same texture serves each scaling, and the mode may have changed
  // since the last frame.
  SDL_SetTextureScaleMode(source, scaling == Scaling::smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_Texture* target = nullptr;
  if (scaling == Scaling::sharp && targets_) {
    // For 320×200 shown at 1440×1080 the factors are 4.5 and 5.4, both rounded to 5: a 1600×1000
    // stage, then filtered onto the picture. At 1600×1200 they are exactly 5 and 6, so no stage is
    // needed.
    const Size stage = integer_stage({frame.width, frame.height}, {picture.w, picture.h});
    // At a whole multiple the nearest-neighbour copy is the final picture; otherwise it is staged.
    if (!(stage == Size{picture.w, picture.h})) target = stage_for(stage);
  }
  // Without a stage, or if the target can't be set, the source goes straight to the window with
  // the filter chosen above. The target has to be put back to the window before the stage is
  // copied, as a texture can't be drawn onto itself. The stage needs no clearing: the copy covers
  // it entirely.
  if (target != nullptr && SDL_SetRenderTarget(renderer_, target) == 0) {
    SDL_RenderCopy(renderer_, source, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, target, nullptr, &dest);
  } else {
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
  }
}

void RendererCanvas::draw_crt(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture) {
  if (!crt_gl_tried_) {
    crt_gl_ = CrtGl::make(renderer_);
    crt_gl_tried_ = true;
  }
  // A successful pass returns here. A null source or a failed draw drops the pass and falls
  // through, so the same frame is still drawn by the processor.
  if (crt_gl_ != nullptr) {
    SDL_Texture* source = source_for(frame);
    const std::vector<float> light = crt::palette_light(frame.palette);
    if (source != nullptr && crt_gl_->draw(source, {frame.width, frame.height}, crt::glow_grid(frame, light.data()),
                                           style.mask, style.crt_rows, picture, size().h))
      return;
    crt_gl_.reset();  // it failed once: the processor from now on
  }
  const Size size{picture.w, picture.h};
  // The texture has the picture's exact size, so the final copy is one to one and no filter
  // touches the scaler's pixels.
  if (crt_picture_ == nullptr || !(crt_picture_size_ == size)) {
    destroy(crt_picture_);
    crt_picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.w, size.h);
    crt_picture_size_ = size;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (crt_picture_ == nullptr || SDL_LockTexture(crt_picture_, nullptr, &pixels, &pitch) != 0) return;
  crt_.draw(frame, style.mask, size, static_cast<uint32_t*>(pixels), pitch);
  SDL_UnlockTexture(crt_picture_);
  const SDL_Rect dest{picture.x, picture.y, picture.w, picture.h};
  SDL_RenderCopy(renderer_, crt_picture_, nullptr, &dest);
}

void RendererCanvas::fill_bars(Size out, const Rect& picture) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // For a 1440×1080 picture in a 1920×1080 window the bars above and below have no height and are
  // skipped; left and right are 240 wide each.
  for (const Rect& bar : bars_around(out, picture)) {
    const SDL_Rect r{bar.x, bar.y, bar.w, bar.h};
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &r);
  }
}

void RendererCanvas::draw_panel(std::size_t slot, const OverlayImage& image, const Rect& at) {
  // The two vectors grow together, so a slot indexes both; new slots start with a null texture.
  if (panel_textures_.size() <= slot) {
    panel_textures_.resize(slot + 1, nullptr);
    panel_sizes_.resize(slot + 1);
  }
  // The reference is taken after the resize, which may move the elements, and lets the new texture
  // land directly in its slot.
  SDL_Texture*& texture = panel_textures_[slot];
  if (texture == nullptr || !(panel_sizes_[slot] == Size{image.width, image.height})) {
    destroy(texture);
    texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
    if (texture == nullptr) return;
    // A new texture needs this for the panel's alpha to count; copied without blending, the
    // translucent black would hide the picture behind it.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    panel_sizes_[slot] = {image.width, image.height};
  }
  // The image's rows are packed, hence a pitch of `image.width` × 4. The upload happens on each
  // call, as the text can change while the size stays the same.
  SDL_UpdateTexture(texture, nullptr, image.argb.data(), image.width * 4);
  // Whole-pixel zooms keep the font crisp; a panel shrunk to fit is filtered.
  SDL_SetTextureScaleMode(texture, at.w % image.width == 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  const SDL_Rect r{at.x, at.y, at.w, at.h};
  SDL_RenderCopy(renderer_, texture, nullptr, &r);
}

}  // namespace

// The canvas takes the renderer over and destroys it in its destructor, so the caller must not.
std::unique_ptr<Canvas> renderer_canvas(SDL_Renderer* renderer) { return std::make_unique<RendererCanvas>(renderer); }

bool software_gl(const std::string& gl_renderer) {
  std::string name = gl_renderer;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // Not "llvm" alone: Mesa's drivers for real GPUs name the LLVM they compile shaders with.
  for (const char* software : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer", "swrast",
                               "basic render driver", "gdi generic", "mesa x11"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

// False also covers "could not tell": a failed query leaves `what` untouched, and a missing GL
// string leaves it as the plain renderer name.
bool renders_in_software(SDL_Renderer* renderer, std::string& what) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  what = info.name != nullptr ? info.name : "";
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || what == "software") return true;
  // rfind from position 0 tests only the start of the name, so "opengl" and "opengles2" both go on
  // to the string check.
  if (what.rfind("opengl", 0) != 0) return false;  // Direct3D, Metal: a GPU's
  // SDL's OpenGL renderers leave their context current; its renderer string tells who rasterises.
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  // Looked up at run time, so the program needs no link to an OpenGL library, and a null result is
  // handled like a missing name.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const GLubyte* name = get != nullptr ? get(GL_RENDERER) : nullptr;
  if (name == nullptr) return false;
  what += std::string(" (") + reinterpret_cast<const char*>(name) + ")";
  return software_gl(reinterpret_cast<const char*>(name));
}

}  // namespace plat
