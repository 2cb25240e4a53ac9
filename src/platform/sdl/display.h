// display: the SDL window that shows a 4:3 picture, with black bars, and the overlay's panels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../player/overlay.h"
#include "canvas.h"
#include "layout.h"

namespace plat {

// Where a window stands on the desktop and how large it is, outside fullscreen.
struct WindowPlace {
  Size size;
  std::optional<SDL_Point> position;  // none: centred
};

// Who draws the picture: automatic, the processor when SDL's renderer has no GPU under it, else SDL's
// renderer; or one of the two.
enum class Drawing { automatic, cpu, gpu };
// "auto", "cpu", "gpu"; false for anything else.
bool drawing_from_name(const std::string& name, Drawing& out);

struct DisplayOptions {
  int scale = 0;      // window size scale × 320 by scale × 240; 0 the largest standard size that fits
  WindowPlace place;  // a remembered place; its size counts when scale is 0
  bool fullscreen = false;
  bool vsync = false;
  Scaling scaling = Scaling::sharp;
  crt::Mode crt = crt::Mode::automatic;
  crt::Mask mask = crt::Mask::grille;
  Drawing drawing = Drawing::automatic;
  std::vector<uint8_t> icon;  // icon_size by icon_size RGBA pixels for the window's icon; none if empty
  int icon_size = 0;
};

// Where a panel goes: the status corner or the middle (the help screen).
enum class PanelPlace { corner, centre };

struct Panel {
  const OverlayImage* image;
  PanelPlace place;
};

// One window titled "flamecube". Each draw lays the picture out afresh from the drawable size SDL
// reports, so that it fits after any resize or change of fullscreen. The window is never larger than
// the box around all displays or its first size, whichever is larger (8192 a side at most), so that
// neither drawing nor memory grows without bound with it.
class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Needs SDL's video subsystem; false with the reason in `error`.
  bool open(const DisplayOptions& options, std::string& error);
  void close();
  // Draws the frame (320×200 or 640×400, XRGB8888 colours), then the panels in order.
  void draw(const IndexedFrame& frame, const std::vector<Panel>& panels);
  void present();
  // What the window showed was lost (exposed): the next present shows all of it.
  void invalidate();
  // The drawn picture before present(), as XRGB8888 pixels of output_size().
  bool read(std::vector<uint32_t>& xrgb, Size size);
  void set_fullscreen(bool on);
  void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
  bool fullscreen() const { return fullscreen_; }
  // The window's place outside fullscreen (the one it had before fullscreen, while in it).
  WindowPlace windowed_place() const;
  // The drawable size in pixels (larger than the window's size on HiDPI screens).
  Size output_size() const;
  // Where the picture and the panels went in the last draw, in drawable pixels.
  const Rect& picture_rect() const { return picture_; }
  const std::vector<Rect>& panel_rects() const { return panel_rects_; }
  SDL_Window* window() const { return window_; }
  // Who draws: "cpu" or "gpu", then what SDL's renderer is ("opengl (llvmpipe ...)").
  const std::string& drawing() const { return drawing_; }
  // The CRT look: asked for, and whether the last draw showed it (at how many rows a line).
  void set_crt(crt::Mode mode) { crt_ = mode; }
  crt::Mode crt() const { return crt_; }
  void set_mask(crt::Mask mask) { mask_ = mask; }
  crt::Mask mask() const { return mask_; }
  int crt_rows_shown() const { return crt_rows_; }

 private:
  bool make_window(Size size, SDL_Point at, std::string& error);
  bool make_canvas(Drawing drawing, bool vsync, std::string& error);
  void place_panels(const std::vector<Panel>& panels, Size out, const Rect& picture);
  void draw_panels(const std::vector<Panel>& panels);
  WindowPlace current_place() const;
  void set_icon(const std::vector<uint8_t>& rgba, int size);
  void keep_within_largest();

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Canvas> canvas_;
  std::string drawing_;
  Scaling scaling_ = Scaling::sharp;
  crt::Mode crt_ = crt::Mode::automatic;
  crt::Mask mask_ = crt::Mask::grille;
  int crt_rows_ = 0;
  bool fullscreen_ = false;
  bool by_hand_ = false;  // fullscreen made by moving and sizing the window (no window manager)
  WindowPlace before_fullscreen_{};
  Size largest_{};
  Rect picture_{};
  std::vector<Rect> panel_rects_;
};

}  // namespace plat
