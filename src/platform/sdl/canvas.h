// canvas: what the window's picture is drawn on: SDL's renderer (on the GPU, where there is one) or
// the window's own surface, filled by the processor and only presented by SDL.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "../crt/look.h"
#include "../player/overlay.h"
#include "layout.h"
#include "scaler.h"

namespace plat {

// How the picture is drawn: scaled, or with the CRT look at `crt_rows` rows a line.
struct PictureStyle {
  Scaling scaling = Scaling::sharp;
  int crt_rows = 0;  // 0: no look
  crt::Mask mask = crt::Mask::grille;
  bool operator==(const PictureStyle&) const = default;
};

// The steps of one draw, in this order: begin, fill_bars, draw_picture, draw_panel for each panel;
// then present (or read).
class Canvas {
 public:
  virtual ~Canvas() = default;
  // The drawable size in pixels.
  virtual Size size() const = 0;
  // Starts a draw; false when nothing can be drawn now.
  virtual bool begin() = 0;
  // Every pixel of `out` outside `picture` black.
  virtual void fill_bars(Size out, const Rect& picture) = 0;
  // `frame` (XRGB8888 colours) in `style` onto `picture`; the panels of this draw will go to `covered`.
  virtual void draw_picture(const IndexedFrame& frame, const PictureStyle& style, const Rect& picture,
                            const std::vector<Rect>& covered) = 0;
  // This draw's panel number `slot` over what is drawn, blended, at `at`.
  virtual void draw_panel(std::size_t slot, const OverlayImage& image, const Rect& at) = 0;
  virtual void present() = 0;
  // What the window showed was lost (exposed): the next present shows all of it again.
  virtual void invalidate() {}
  // The drawn picture before present(), as XRGB8888 pixels of `size`.
  virtual bool read(std::vector<uint32_t>& xrgb, Size size) = 0;
};

// SDL's renderer, owned by the canvas from then on.
std::unique_ptr<Canvas> renderer_canvas(SDL_Renderer* renderer);
// The window's own surface; nullptr when SDL has none for it, or none of 8 bits a component.
std::unique_ptr<Canvas> surface_canvas(SDL_Window* window);

// Whether an OpenGL renderer string names a rasteriser that runs on the processor (Mesa's llvmpipe
// and softpipe, SwiftShader, Windows' basic render driver, ...).
bool software_gl(const std::string& gl_renderer);
// Whether `renderer` draws on the processor: SDL's software renderer, or OpenGL in software.
// `what` gets the renderer's name, and for OpenGL its renderer string.
bool renders_in_software(SDL_Renderer* renderer, std::string& what);

}  // namespace plat
