// crt_gl: the CRT look as one GLSL pass inside SDL's OpenGL renderer: the same beam, mask and glow
// as the processor's drawing, computed for each of the window's pixels on the GPU.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "../crt/look.h"
#include "layout.h"

namespace plat {

class CrtGl {
 public:
  // The pass for `renderer` when it is SDL's OpenGL renderer and its context compiles the program
  // and takes float textures; nullptr otherwise (the picture is then drawn by the processor).
  static std::unique_ptr<CrtGl> make(SDL_Renderer* renderer);
  ~CrtGl();
  CrtGl(const CrtGl&) = delete;
  CrtGl& operator=(const CrtGl&) = delete;

  // `source` (the frame's texture, `frame` pixels) with the look at `rows` rows a line onto
  // `picture` of an output `out` pixels tall; `glow` holds the frame's glow cells (crt::glow_grid,
  // its lanes blue, green, red and one unused). Leaves the renderer's GL state as it found it; false
  // when the pass could not run.
  bool draw(SDL_Texture* source, Size frame, const std::vector<float>& glow, crt::Mask mask, int rows,
            const Rect& picture, int out);

  struct Gl;

 private:
  CrtGl(SDL_Renderer* renderer, std::unique_ptr<Gl> gl);

  SDL_Renderer* renderer_;
  std::unique_ptr<Gl> gl_;
};

}  // namespace plat
