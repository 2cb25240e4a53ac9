// x11: what SDL cannot tell about its window on an X11 display: whether a window manager will make it
// fullscreen, and when someone else destroyed it.
#pragma once

#include <SDL.h>

namespace plat {

// Without a window manager nobody acts on a fullscreen request, yet SDL takes the desktop's size as
// the window's; so the window is then made fullscreen by moving and sizing it itself.
// Not an X11 window (another video driver): true, SDL's own fullscreen is right there.
bool fullscreen_by_window_manager(SDL_Window* window);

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

}  // namespace plat
