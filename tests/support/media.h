// media: audio and video files read back for the tests' comparisons: WAV samples, decoded pictures and sound.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace testing_support {

// The samples of a 16-bit PCM WAV file, interleaved; empty when it has none.
std::vector<int16_t> read_wav(const std::filesystem::path& path);

// What decoding a video file found.
struct Decoded {
  bool opened = false;
  AVCodecID video_codec = AV_CODEC_ID_NONE, audio_codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0, pixel_format = -1;
  AVRational aspect{0, 1};
  int sample_rate = 0, channels = 0, sample_format = -1;
  int64_t video_packets = 0, keyframes = 0;
  int64_t frames = 0;
  std::vector<int64_t> pts;  // each picture's time, in `time_base`
  AVRational time_base{0, 1};
  std::vector<int16_t> samples;  // interleaved
};

// Decodes the file, handing each picture (as packed RGB888 rows, from a format of four bytes a
// pixel: B G R and one more) to `on_frame` with its number.
Decoded decode(const std::filesystem::path& path,
               const std::function<void(int64_t, const std::vector<uint8_t>&)>& on_frame);

}  // namespace testing_support
