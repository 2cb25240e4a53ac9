// rgb: palette expansion, the text screen's glyphs, cursor and colours, and the cursor's blink.
#include "rgb.h"

#include <cmath>
#include <vector>

#include "font8x16.h"

namespace plat {

// The standard 16 text colours (6-bit values expanded), brown for 6 as on VGA.
const uint8_t kTextPalette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

void graphics_to_rgb(const Video& video, uint8_t* rgb) {
  // Expanding all 256 palette entries first means each of the 64000 pixels costs only a lookup,
  // and a byte index cannot leave the table.
  uint8_t lut[256][3];
  const auto& dac = video.palette();
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) lut[i][c] = expand6(dac[static_cast<std::size_t>(3 * i + c)]);
  const uint8_t* vram = video.memory();
  for (int i = 0; i < kGraphicsWidth * kGraphicsHeight; ++i) {
    const uint8_t* p = lut[vram[i]];
    rgb[3 * i] = p[0];
    rgb[3 * i + 1] = p[1];
    rgb[3 * i + 2] = p[2];
  }
}

bool cursor_blink_on(std::chrono::duration<double> since_mode_set) {
  constexpr double kRefreshHz = 60.0;
  constexpr int kBlinkRefreshes = 16;
  // Each phase lasts 16 / 60 s, about 0.267 s, and even phases show the cursor: 0.3 s gives
  // floor(1.125) = 1, so it is hidden.
  const auto phase = static_cast<int64_t>(std::floor(since_mode_set.count() * kRefreshHz / kBlinkRefreshes));
  return phase % 2 == 0;
}

void text_to_indices(const TextScreen& text, bool cursor_on, uint8_t* out) {
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextCols; ++col) {
      const Cell& cell = text.at(row, col);
      const auto fg = static_cast<uint8_t>(cell.attr & 0x0F);
      // Only three bits make the background, so it stays within 0 to 7 and bit 7 of the attribute
      // is ignored: 0x9F gives foreground 15 on background 1.
      const auto bg = static_cast<uint8_t>((cell.attr >> 4) & 0x07);
      const uint8_t* bits = glyph(cell.ch);
      for (int y = 0; y < 16; ++y) {
        // Cell (1, 2) starts at 16 * 640 + 16 = 10256; the top bit of each glyph row is its
        // leftmost pixel.
        uint8_t* p = out + (row * 16 + y) * kTextPixelWidth + col * 8;
        for (int x = 0; x < 8; ++x) p[x] = (bits[y] & (0x80 >> x)) != 0 ? fg : bg;
      }
    }
  // Shape 2 is the normal underline cursor, in the colour the next character would get.
  if (cursor_on && text.cursor_shape() != 0) {
    // Drawn after all the cells, because it overwrites the last two pixel rows of one of them. The
    // position must lie within the 25 by 80 grid, as it indexes both the cells and `out`.
    const int row = text.cursor_row();
    const int col = text.cursor_col();
    const auto fg = static_cast<uint8_t>(text.at(row, col).ch == ' ' ? text.color() : text.at(row, col).attr & 0x0F);
    for (int y = 14; y < 16; ++y)
      for (int x = 0; x < 8; ++x) out[(row * 16 + y) * kTextPixelWidth + col * 8 + x] = fg;
  }
}

void text_to_rgb(const TextScreen& text, bool cursor_on, uint8_t* rgb) {
  std::vector<uint8_t> indices(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  text_to_indices(text, cursor_on, indices.data());
  for (std::size_t i = 0; i < indices.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + static_cast<std::size_t>(c)] = kTextPalette[indices[i]][c];
}

}  // namespace plat
