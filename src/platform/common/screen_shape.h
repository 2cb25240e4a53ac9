// screen_shape: the shown screen's facts every output shares: frame rate, pixel shape, video size.
#pragma once

namespace plat {

// Frames a second at which the demo is shown unless asked otherwise (the window, the page, the video).
constexpr int kStandardFps = 35;

// Both modes (320 by 200 and 640 by 400) fill a 4:3 screen, so a pixel is 5 units wide and 6 tall.
constexpr int kPixelShapeWidth = 5;
constexpr int kPixelShapeHeight = 6;

// The MP4 video's size by default: each picture pixel 5 by 6 pixels.
constexpr int kDefaultVideoWidth = 320 * kPixelShapeWidth;
constexpr int kDefaultVideoHeight = 200 * kPixelShapeHeight;

}  // namespace plat
