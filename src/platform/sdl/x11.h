// x11: what SDL cannot tell about its window on an X11 display: whether a window manager will make it
// fullscreen, the frame it will put around it, and when someone else destroyed it.
#pragma once

#include <SDL.h>

#include <chrono>

namespace plat {

// Without a window manager nobody acts on a fullscreen request, yet SDL takes the desktop's size as
// the window's; so the window is then made fullscreen by moving and sizing it itself.
// Not an X11 window (another video driver): true, SDL's own fullscreen is right there.
bool fullscreen_by_window_manager(SDL_Window* window);

// The frame's widths around a window: its title bar and borders.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};
// The frame a window manager will put around `window`, which is not shown yet: asked for
// (_NET_REQUEST_FRAME_EXTENTS) and waited for up to `limit`. None without an EWMH window manager
// that answers, and for other video drivers.
FrameExtents frame_extents(SDL_Window* window, std::chrono::milliseconds limit);

// From now on an X error about `window` (destroyed from outside, as `xdotool windowclose` does) asks
// the run to end as closing the window does, instead of Xlib's default of exiting with status 1.
// Other errors go to the handler that was there before. No-op for other video drivers.
void watch_for_external_destroy(SDL_Window* window);
// The player is about to destroy the window itself: errors about it from now on are expected. One
// already destroyed from outside is marked hidden in SDL, so that destroying it never waits for it.
void stop_watching(SDL_Window* window);
// The window is destroyed: its errors are collected before SDL hands the display back to Xlib's
// default handler, which would exit on them.
void destroyed();

// From now on a broken connection to `window`'s X server (the server killed, the network gone)
// abandons the run through the usual stop, with one line and status 1, instead of Xlib's message
// and exit, which would leave the captures' temporary files behind. No-op for other video drivers.
void watch_for_lost_display(SDL_Window* window);
// The connection broke: nothing may ask the X server anything any more (SDL would wait for ever
// for the answers), so the window is left as it is.
bool display_lost();

}  // namespace plat
