// display: the SDL window and renderer that show a 4:3 picture, sharp, with black bars.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layout.h"
#include "overlay.h"

namespace plat {

struct DisplayOptions {
  int scale = 0;  // window size scale × 320 by scale × 240; 0 the largest standard size that fits
  bool fullscreen = false;
  bool vsync = false;
};

// One window titled "flamecube". An image is drawn in two steps: nearest-neighbour onto a render
// target at whole multiples of its size, then linear onto the 4:3 rectangle of the window.
class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Needs SDL's video subsystem; false with the reason in `error`.
  bool open(const DisplayOptions& options, std::string& error);
  void close();
  // Draws `width` by `height` XRGB8888 pixels (320×200 or 640×400) and the overlay, if any.
  void draw(const uint32_t* xrgb, int width, int height, const OverlayImage* overlay);
  void present();
  // The drawn picture before present(), as XRGB8888 pixels of output_size().
  bool read(std::vector<uint32_t>& xrgb, Size size);
  void toggle_fullscreen();
  // The drawable size in pixels (larger than the window's size on HiDPI screens).
  Size output_size() const;
  uint32_t window_id() const;
  SDL_Window* window() const { return window_; }

 private:
  SDL_Texture* source_for(int width, int height);
  SDL_Texture* stage_for(Size size);
  void fill_bars(const Rect& picture);
  void draw_overlay(const OverlayImage& overlay, const Rect& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;  // the image as given, nearest-neighbour
  Size source_size_{};
  SDL_Texture* stage_ = nullptr;  // the whole-multiple copy, filtered linearly
  Size stage_size_{};
  SDL_Texture* overlay_ = nullptr;
  Size overlay_size_{};
  bool targets_ = false;  // the renderer supports render targets
};

}  // namespace plat
