// bench_capture: the video export's per-frame work: screen to RGB, pixel repeat and conversion, and H.264 encoding.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/capture/framescaler.h"
#include "platform/capture/screenimage.h"
#include "platform/capture/videowriter.h"
#include "platform/common/rgb.h"

namespace {

// A busy graphics screen: random indices through a ramp palette, like a frame full of fire.
plat::ScreenImage busy_screen() {
  plat::Video video;
  video.set_mode(plat::kModeGraphics);
  std::mt19937 rng(7);
  for (int i = 0; i < 64000; ++i) video.memory()[i] = static_cast<uint8_t>(rng());
  video.port_write(0x3C8, 0);
  for (int i = 0; i < 768; ++i) video.port_write(0x3C9, static_cast<uint8_t>(i % 64));
  return plat::ScreenImage::graphics_of(video, 0.0);
}

struct Size {
  int width, height;
};

// Converts `screen` into a 4:2:0 frame of `size` on every iteration, as the export does.
void convert_screens(benchmark::State& state, const plat::ScreenImage& screen, Size size) {
  plat::FrameScaler scaler(size.width, size.height, AV_PIX_FMT_YUV420P);
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = size.width;
  frame->height = size.height;
  av_frame_get_buffer(frame, 0);
  std::vector<uint8_t> rgb;
  for (auto _ : state) {
    int w = 0;
    int h = 0;
    screen.to_rgb(0.0, rgb, w, h);
    benchmark::DoNotOptimize(scaler.convert(rgb.data(), w, h, frame));
  }
  av_frame_free(&frame);
}

void BM_ScreenToFrame(benchmark::State& state) {
  convert_screens(state, busy_screen(), {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
}
BENCHMARK(BM_ScreenToFrame)->Args({1600, 1200})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_TextToFrame(benchmark::State& state) {
  plat::TextScreen console;
  console.write("This demo is based on realtime calculations.");
  convert_screens(state, plat::ScreenImage::text_of(console, 0.0, 0.0), {1600, 1200});
}
BENCHMARK(BM_TextToFrame)->Unit(benchmark::kMillisecond);

// Whole frames through the encoder: the export's floor per frame of a busy screen.
void BM_EncodeFrames(benchmark::State& state) {
  const std::string path = (std::filesystem::temp_directory_path() / "bench_capture.mp4").string();
  plat::VideoWriter writer;
  std::string error;
  if (!writer.open(path, plat::VideoWriter::Settings{}, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const plat::ScreenImage screen = busy_screen();
  plat::FrameScaler scaler(1600, 1200, AV_PIX_FMT_YUV420P);
  std::vector<uint8_t> rgb;
  int w = 0;
  int h = 0;
  screen.to_rgb(0.0, rgb, w, h);
  for (auto _ : state) {
    scaler.convert(rgb.data(), w, h, writer.picture());
    benchmark::DoNotOptimize(writer.write_picture());
  }
  writer.finish();
  std::filesystem::remove(path);
}
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
