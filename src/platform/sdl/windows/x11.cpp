// x11: on Windows there is no X server: SDL's own fullscreen is right, the system frames its windows
// itself, nobody destroys a window behind SDL's back, and no display connection can break.
#include "../x11.h"

namespace plat {

bool fullscreen_by_window_manager(SDL_Window*) { return true; }

FrameExtents frame_extents(SDL_Window*, std::chrono::milliseconds) { return {}; }

void watch_for_external_destroy(SDL_Window*) {}

void stop_watching(SDL_Window*) {}

void destroyed() {}

void watch_for_lost_display(SDL_Window*) {}

bool display_lost() { return false; }

}  // namespace plat
