// site_art: the site's pictures, drawn at build time by the program's own code (run under node by
// site_art.mjs): the icon at the favicon's sizes, and the share card, a frame of the object scene in
// fire with the title beside it.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../demo/scenes.h"
#include "../../platform/common/font8x16.h"
#include "../../platform/common/pc.h"
#include "../../platform/common/rgb.h"
#include "../../platform/headless/headless.h"
#include "../icon.h"
#include "../setup/options.h"
#include "../setup/run_setup.h"

namespace {

constexpr int kCardWidth = 1200;
constexpr int kCardHeight = 630;
// The run the card shows: the documented runs' seed, the object scene where it burns.
constexpr uint16_t kCardSeed = 1234;
constexpr uint32_t kCardFrame = 1380;
// The picture at the CRT's 4:3 as tall as the card, on its right; the title on the black to its left.
constexpr int kPictureWidth = kCardHeight * 4 / 3;
constexpr int kPictureLeft = kCardWidth - kPictureWidth;
constexpr int kTextLeft = 48;

std::vector<uint8_t> pixels;  // the last picture handed out, RGBA rows

// The object scene's frame kCardFrame of seed kCardSeed's run, as 320 by 200 RGB.
std::vector<uint8_t> card_frame() {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(plat::kGraphicsWidth) * plat::kGraphicsHeight * 3);
  plat::Pc& pc = plat::pc();
  pc.reset();
  pc.run.add_key({plat::kStageWait, 1, 1});  // Escape at the final wait's first tick
  pc.hooks.on_frame = [&rgb](const plat::Machine& machine, const plat::RunState& run) {
    if (run.stage() == plat::kStageObject && run.frame() == kCardFrame)
      plat::graphics_to_rgb(machine.video, rgb.data());
  };
  plat::HeadlessHost host(0, pc.machine.timer);
  pc.host = &host;
  app::Options o;  // the whole run: its seed decides the fire
  o.seeded = true;
  o.seed = kCardSeed;
  app::configure_demo(o, {});
  demo::main();
  pc.host = nullptr;
  pc.reset();
  return rgb;
}

// How much of each of `cells` source cells falls into each of `size` output pixels.
struct Share {
  int cell;
  double amount;
};
std::vector<std::vector<Share>> shares(int size, int cells) {
  std::vector<std::vector<Share>> out(static_cast<std::size_t>(size));
  const double step = static_cast<double>(size) / cells;
  for (int c = 0; c < cells; ++c) {
    const double lo = c * step;
    const double hi = lo + step;
    for (int p = static_cast<int>(std::floor(lo)); p < size && p < hi; ++p) {
      const double amount = std::min(hi, p + 1.0) - std::max(lo, static_cast<double>(p));
      if (amount > 0) out[static_cast<std::size_t>(p)].push_back({c, amount});
    }
  }
  return out;
}

void put(int x, int y, const uint8_t* rgb) {
  if (x < 0 || y < 0 || x >= kCardWidth || y >= kCardHeight) return;
  uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kCardWidth + x) * 4];
  std::memcpy(p, rgb, 3);
  p[3] = 0xFF;
}

// `text` in the console font, each font pixel `scale` card pixels, with a drop shadow.
void write(const std::string& text, int left, int top, int scale, const uint8_t* ink) {
  static const uint8_t kShadow[3] = {0x55, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    const int offset = pass == 0 ? scale / 2 : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const uint8_t* bits = plat::glyph(text[i]);
      for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
          if ((bits[gy] & (0x80 >> gx)) == 0) continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx)
              put(left + offset + (static_cast<int>(i) * 8 + gx) * scale + sx, top + offset + gy * scale + sy,
                  pass == 0 ? kShadow : ink);
        }
    }
  }
}

}  // namespace

extern "C" {

// The icon, `size` by `size` RGBA.
EMSCRIPTEN_KEEPALIVE const uint8_t* fc_art_icon(int size) {
  pixels = app::artwork_icon(size);
  return pixels.data();
}

// The share card, kCardWidth by kCardHeight RGBA.
EMSCRIPTEN_KEEPALIVE const uint8_t* fc_art_card() {
  const std::vector<uint8_t> frame = card_frame();
  pixels.assign(static_cast<std::size_t>(kCardWidth) * kCardHeight * 4, 0);
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xFF;
  // The frame scaled by area onto its 4:3 box: smooth, as a photograph of the screen would be.
  const auto across = shares(kPictureWidth, plat::kGraphicsWidth);
  const auto down = shares(kCardHeight, plat::kGraphicsHeight);
  for (int y = 0; y < kCardHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      double sum[3] = {0, 0, 0};
      for (const Share& sy : down[static_cast<std::size_t>(y)])
        for (const Share& sx : across[static_cast<std::size_t>(x)]) {
          const uint8_t* c = &frame[(static_cast<std::size_t>(sy.cell) * plat::kGraphicsWidth + sx.cell) * 3];
          for (int k = 0; k < 3; ++k) sum[k] += c[k] * sx.amount * sy.amount;
        }
      uint8_t rgb[3];
      for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(std::clamp(std::lround(sum[k]), 0L, 255L));
      put(kPictureLeft + x, y, rgb);
    }
  }
  static const uint8_t kTitle[3] = {0xFF, 0x55, 0x55};
  static const uint8_t kLine[3] = {0xAA, 0xAA, 0xAA};
  write("flamecube", kTextLeft, 210, 4, kTitle);
  write("a realtime demo", kTextLeft, 310, 2, kLine);
  write("with FM music", kTextLeft, 350, 2, kLine);
  return pixels.data();
}

EMSCRIPTEN_KEEPALIVE int fc_art_card_width() { return kCardWidth; }
EMSCRIPTEN_KEEPALIVE int fc_art_card_height() { return kCardHeight; }

}  // extern "C"
