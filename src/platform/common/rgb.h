// rgb: the emulated display as true-colour pixels: the 320 by 200 graphics mode and the text console.
#pragma once

#include <chrono>
#include <cstdint>

#include "../machine/textscreen.h"
#include "../machine/video.h"

namespace plat {

constexpr int kGraphicsWidth = 320;
constexpr int kGraphicsHeight = 200;
constexpr int kTextPixelWidth = 640;   // 80 cells of 8 pixels
constexpr int kTextPixelHeight = 400;  // 25 cells of 16 pixels

// A 6-bit colour register component as 8 bits: (c * 255 + 31) / 63, so 0 is 0 and 63 is 255.
constexpr uint8_t expand6(uint8_t c) { return static_cast<uint8_t>(((c & 0x3F) * 255 + 31) / 63); }

// The 16 colours of the text palette, as 8-bit red, green, blue.
extern const uint8_t kTextPalette[16][3];

// The shown 64000 bytes of the frame memory through the colour registers, RGB888, 320 by 200.
void graphics_to_rgb(const Video& video, uint8_t* rgb);
// The console as a VGA text screen, 640 by 400 indices of kTextPalette; the cursor drawn when `cursor_on`.
void text_to_indices(const TextScreen& text, bool cursor_on, uint8_t* out);
// The same as RGB888.
void text_to_rgb(const TextScreen& text, bool cursor_on, uint8_t* rgb);
// The text cursor blinks as on VGA: on for 16 refreshes of a 60 Hz display, then off for 16,
// counted from the mode set. The window and the video both show it so.
bool cursor_blink_on(std::chrono::duration<double> since_mode_set);

}  // namespace plat
