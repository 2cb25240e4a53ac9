// test_framescaler: screen images into video frames: BT.601 colours, repeated pixels, averaged chroma, packed RGB.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <random>
#include <vector>

#include "platform/capture/framescaler.h"

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

struct Frame {
  AVFrame* f = nullptr;
  // Format, width and height must be set before av_frame_get_buffer, which sizes the planes from
  // them. The alignment of 0 leaves the choice to libavutil, so a row may be longer than its
  // pixels.
  Frame(int width, int height, AVPixelFormat format) {
    f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    av_frame_get_buffer(f, 0);
  }
  ~Frame() { av_frame_free(&f); }
  // The frame is owned here and freed in the destructor; a copy would free it a second time.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  // Rows are stepped by linesize, not by width, because of the padding. In a 4:2:0 frame, x and y
  // for planes 1 and 2 count chroma samples, half as many each way.
  uint8_t at(int plane, int x, int y) const {
    return f->data[plane][static_cast<std::ptrdiff_t>(y) * f->linesize[plane] + x];
  }
};

std::vector<uint8_t> random_image(int width, int height) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  // The fixed seed gives the same noise on every run, so a failure can be repeated. Noise makes
  // neighbouring pixels differ, which shows up a sample taken one pixel off.
  std::mt19937 rng(5);
  for (uint8_t& v : rgb) v = static_cast<uint8_t>(rng());
  return rgb;
}

TEST(FrameScaler, ConvertsColoursWithTheBt601LimitedRangeMatrix) {
  struct Case {
    const char* name;
    uint8_t r, g, b;
    uint8_t y, cb, cr;
  };
  // Red, for example: Y is 16 + 65.5 = 81, Cb is 128 - 37.8 = 90 and Cr is 128 + 112 = 240.
  const Case cases[] = {
      {"black", 0, 0, 0, 16, 128, 128},       {"white", 255, 255, 255, 235, 128, 128},
      {"grey", 128, 128, 128, 126, 128, 128}, {"red", 255, 0, 0, 81, 90, 240},
      {"green", 0, 255, 0, 145, 54, 34},      {"blue", 0, 0, 255, 41, 240, 110},
      {"yellow", 255, 255, 0, 210, 16, 146},  {"cyan", 0, 255, 255, 170, 166, 16},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(kW) * kH * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = c.r;
      rgb[i + 1] = c.g;
      rgb[i + 2] = c.b;
    }
    plat::FrameScaler scaler(kW, kH, AV_PIX_FMT_YUV444P);
    Frame out(kW, kH, AV_PIX_FMT_YUV444P);
    ASSERT_TRUE(scaler.convert(rgb.data(), kW, kH, out.f));
    // The image is one flat colour, so a single sample stands for its whole plane.
    EXPECT_EQ(out.at(0, 17, 9), c.y) << c.name;
    EXPECT_EQ(out.at(1, 17, 9), c.cb) << c.name;
    EXPECT_EQ(out.at(2, 17, 9), c.cr) << c.name;
  }
}

// Every sample of the repeated frame against the image converted at its own size.
TEST(FrameScaler, RepeatsEachPixelFiveBySevenAndAveragesChromaOverTwoByTwo) {
  const std::vector<uint8_t> rgb = random_image(kW, kH);
  // The reference is neither enlarged nor averaged, so the comparison below tests the repeating
  // and the chroma averaging apart from the colour matrix.
  plat::FrameScaler own(kW, kH, AV_PIX_FMT_YUV444P);
  Frame one(kW, kH, AV_PIX_FMT_YUV444P);
  ASSERT_TRUE(own.convert(rgb.data(), kW, kH, one.f));

  // 1600 by 1400: 5 across and 7 down, so chroma samples straddle two image columns at every
  // other seam, and two image rows at every other row seam.
  constexpr int kFw = 1600;
  constexpr int kFh = 1400;
  plat::FrameScaler full(kFw, kFh, AV_PIX_FMT_YUV444P);
  plat::FrameScaler half(kFw, kFh, AV_PIX_FMT_YUV420P);
  Frame f444(kFw, kFh, AV_PIX_FMT_YUV444P);
  Frame f420(kFw, kFh, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(full.convert(rgb.data(), kW, kH, f444.f));
  ASSERT_TRUE(half.convert(rgb.data(), kW, kH, f420.f));
  // Mismatches are counted and checked once at the end, as a check for each of some ten million
  // samples would flood the output on failure.
  int wrong = 0;
  for (int y = 0; y < kFh; ++y)
    for (int x = 0; x < kFw; ++x) {
      for (int p = 0; p < 3; ++p) wrong += f444.at(p, x, y) != one.at(p, x / 5, y / 7);
      wrong += f420.at(0, x, y) != one.at(0, x / 5, y / 7);
    }
  for (int y = 0; y < kFh / 2; ++y)
    for (int x = 0; x < kFw / 2; ++x)
      for (int p = 1; p < 3; ++p) {
        // Chroma sample (2, 3) covers frame columns 4 and 5 and rows 6 and 7. Divided by 5 and 7
        // these give image columns 0 and 1 and rows 0 and 1, so four different pixels are
        // averaged.
        const int sum = one.at(p, 2 * x / 5, 2 * y / 7) + one.at(p, (2 * x + 1) / 5, 2 * y / 7) +
                        one.at(p, 2 * x / 5, (2 * y + 1) / 7) + one.at(p, (2 * x + 1) / 5, (2 * y + 1) / 7);
        // Adding 2 rounds to the nearest with halves going up: a sum of 402 gives 101, where plain
        // division would give 100.
        wrong += f420.at(p, x, y) != (sum + 2) / 4;
      }
  EXPECT_EQ(wrong, 0);
}

TEST(FrameScaler, PacksRgbUnchangedForTheLosslessFrames) {
  for (const int scale : {1, 2}) {
    const std::vector<uint8_t> rgb = random_image(kW, kH);
    plat::FrameScaler scaler(kW * scale, kH * scale, AV_PIX_FMT_BGR0);
    Frame out(kW * scale, kH * scale, AV_PIX_FMT_BGR0);
    ASSERT_TRUE(scaler.convert(rgb.data(), kW, kH, out.f));
    int wrong = 0;
    for (int y = 0; y < kH * scale; ++y)
      for (int x = 0; x < kW * scale; ++x) {
        // BGR0 is one packed plane of four bytes a pixel, blue first and a zero last, hence the
        // factor 4 and the reversed order against the RGB source.
        const uint8_t* px = out.f->data[0] + static_cast<std::ptrdiff_t>(y) * out.f->linesize[0] + 4 * x;
        const uint8_t* want = &rgb[(static_cast<std::size_t>(y / scale) * kW + x / scale) * 3];
        wrong += px[0] != want[2] || px[1] != want[1] || px[2] != want[0] || px[3] != 0;
      }
    EXPECT_EQ(wrong, 0) << "scale " << scale;
  }
}

TEST(FrameScaler, ScalesSmoothlyWhenTheRepeatDoesNotFill) {
  // 640 by 400 text into 1600 by 1200: 2 by 3 repeated, then widened smoothly; a flat image stays flat.
  std::vector<uint8_t> rgb(640 * 400 * 3, 170);
  plat::FrameScaler scaler(1600, 1200, AV_PIX_FMT_YUV420P);
  Frame out(1600, 1200, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(scaler.convert(rgb.data(), 640, 400, out.f));
  // Grey 170 becomes 16 + 170 * 219 / 255 = 162. The first and last pixels are looked at because a
  // smoothing filter reaches past the picture there and could change them.
  EXPECT_EQ(out.at(0, 0, 0), 162);
  EXPECT_EQ(out.at(0, 1599, 1199), 162);
  // Grey carries no colour, so Cb rests at 128; (400, 300) is the middle of the 800 by 600 chroma
  // plane.
  EXPECT_EQ(out.at(1, 400, 300), 128);
}

}  // namespace
