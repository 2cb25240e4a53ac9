// videoquality: how close a video's decoded frames are to the exact frames, as PSNR and SSIM.
//
// Usage: videoquality VIDEO FRAME=PNG...
//
// FRAME is a frame number of the video (0 is the first), PNG a frame the demo drew (the indexed
// PNGs of --png-dir, at --png-scale 1). The exact frame is that PNG with each pixel repeated to
// the video's size, as the export repeats them (5 by 6 at 1600 by 1200). Each decoded frame is
// turned back into RGB the way a player does (bilinear chroma, accurate rounding) and compared:
// PSNR over the red, green and blue samples, and the mean SSIM of the luma (8 by 8 windows).
// A last line gives the means over the frames.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Packed 8-bit RGB, three bytes per pixel, rows from the top with no padding. Pixel (x, y) starts
// at (y * width + x) * 3, and the functions below index it that way.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Uses libpng's simplified API in two steps: the header gives the size, then the pixels are read.
// False means that either step failed; after a failure in the second, out already has its new
// size.
bool read_png(const std::string& path, Image& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it. This makes libpng expand palette indices to RGB.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// Each pixel repeated to the largest whole multiple that fits, then nearest neighbours to the size.
Image repeated(const Image& in, int width, int height) {
  Image out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  // 320 by 200 to 1600 by 1200 gives 5 and 6. A target smaller than the source gives 1, which
  // leaves plain nearest neighbours.
  const int sx = std::max(1, width / in.width);
  const int sy = std::max(1, height / in.height);
  for (int y = 0; y < height; ++y) {
    // Maps y to a row of the enlarged picture, then divides by the repeat count to get the source
    // row. With 200 rows going to 960, sy is 4: y = 959 falls on enlarged row 799, so source row
    // 199.
    const int src_y = std::min(in.height - 1, static_cast<int>(static_cast<int64_t>(y) * in.height * sy / height) / sy);
    for (int x = 0; x < width; ++x) {
      const int src_x = std::min(in.width - 1, static_cast<int>(static_cast<int64_t>(x) * in.width * sx / width) / sx);
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
            in.rgb[(static_cast<std::size_t>(src_y) * in.width + src_x) * 3 + c];
    }
  }
  return out;
}

// Both images must have the same size, since the loop runs over a's samples and reads b at the
// same index. A mean squared error of 1 gives about 48.13 dB; identical images give infinity,
// which also makes the final mean infinite.
double psnr(const Image& a, const Image& b) {
  double sum = 0.0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.rgb.size());
  return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The weights add up to 1, so the result stays within 0 to 255; it is kept unrounded.
std::vector<double> luma(const Image& a) {
  std::vector<double> y(static_cast<std::size_t>(a.width) * a.height);
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = 0.299 * a.rgb[3 * i] + 0.587 * a.rgb[3 * i + 1] + 0.114 * a.rgb[3 * i + 2];
  return y;
}

// Expects two images of equal size. The windows don't overlap, and a strip of fewer than 8 pixels
// at the right or bottom edge is not counted: 1600 by 1200 gives 200 * 150 = 30000 windows.
double ssim(const Image& a, const Image& b) {
  const std::vector<double> ya = luma(a);
  const std::vector<double> yb = luma(b);
  // c1 and c2 keep the quotient defined where the means or variances are zero. Two flat windows
  // have no variance or covariance, so their second factor is c2 / c2 = 1 and only the means
  // count.
  constexpr double c1 = (0.01 * 255) * (0.01 * 255);
  constexpr double c2 = (0.03 * 255) * (0.03 * 255);
  constexpr int n = 8;
  double total = 0.0;
  int windows = 0;
  for (int wy = 0; wy + n <= a.height; wy += n)
    for (int wx = 0; wx + n <= a.width; wx += n) {
      double ma = 0, mb = 0, va = 0, vb = 0, cov = 0;
      for (int y = wy; y < wy + n; ++y)
        for (int x = wx; x < wx + n; ++x) {
          ma += ya[static_cast<std::size_t>(y) * a.width + x];
          mb += yb[static_cast<std::size_t>(y) * a.width + x];
        }
      ma /= n * n;
      mb /= n * n;
      for (int y = wy; y < wy + n; ++y)
        for (int x = wx; x < wx + n; ++x) {
          const double da = ya[static_cast<std::size_t>(y) * a.width + x] - ma;
          const double db = yb[static_cast<std::size_t>(y) * a.width + x] - mb;
          va += da * da;
          vb += db * db;
          cov += da * db;
        }
      // Divides by 63, not 64: the sample variance and covariance.
      va /= n * n - 1;
      vb /= n * n - 1;
      cov /= n * n - 1;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  return windows > 0 ? total / windows : 1.0;
}

// The decoded frames asked for, as RGB888, by frame number.
bool decode(const char* path, const std::map<int64_t, std::string>& wanted, std::map<int64_t, Image>& out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(format, nullptr);
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return false;
  const AVCodecParameters* par = format->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, par);
  decoder->thread_count = 0;
  if (avcodec_open2(decoder, codec, nullptr) < 0) return false;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* to_rgb = nullptr;
  int64_t number = 0;
  // Takes out every frame the decoder has ready, which may be none or several per packet. The
  // number counts frames as they come out, so unwanted ones must be decoded and counted too.
  const auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      if (wanted.count(number) != 0) {
        // Reuses the scaler while the frame size and pixel format stay the same, and replaces it
        // when they change.
        to_rgb = sws_getCachedContext(to_rgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      frame->width, frame->height, AV_PIX_FMT_RGB24,
                                      SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        Image& image = out[number];
        image.width = frame->width;
        image.height = frame->height;
        image.rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
        uint8_t* planes[1] = {image.rgb.data()};
        const int strides[1] = {frame->width * 3};
        sws_scale(to_rgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
      }
      ++number;
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder, packet) == 0) drain();
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended, so it releases the frames it still
  // holds back for reordering or threading. Without this and the last drain, the final frames
  // could be missing.
  avcodec_send_packet(decoder, nullptr);
  drain();
  sws_freeContext(to_rgb);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  // True even if a wanted number was never reached; main finds that out from the missing map
  // entry.
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: videoquality VIDEO FRAME=PNG...\n");
    return 2;
  }
  std::map<int64_t, std::string> wanted;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "videoquality: expected FRAME=PNG, got %s\n", argv[i]);
      return 2;
    }
    // Splits at the first equals sign, so the path may contain others. A frame number given twice
    // keeps the later path.
    wanted[std::strtoll(arg.substr(0, eq).c_str(), nullptr, 10)] = arg.substr(eq + 1);
  }
  std::map<int64_t, Image> decoded;
  if (!decode(argv[1], wanted, decoded)) {
    std::fprintf(stderr, "videoquality: cannot decode %s\n", argv[1]);
    return 1;
  }
  double psnr_sum = 0.0;
  double ssim_sum = 0.0;
  // The map is sorted, so the results come in ascending frame order, whatever the order of the
  // arguments.
  for (const auto& [number, png] : wanted) {
    Image exact;
    if (!read_png(png, exact)) {
      std::fprintf(stderr, "videoquality: cannot read %s\n", png.c_str());
      return 1;
    }
    const auto it = decoded.find(number);
    if (it == decoded.end()) {
      std::fprintf(stderr, "videoquality: the video has no frame %lld\n", static_cast<long long>(number));
      return 1;
    }
    // Enlarging to the decoded frame's size gives psnr and ssim the equal sizes they need.
    const Image reference = repeated(exact, it->second.width, it->second.height);
    const double p = psnr(reference, it->second);
    const double s = ssim(reference, it->second);
    psnr_sum += p;
    ssim_sum += s;
    std::printf("frame %lld (%s): PSNR %.2f dB, SSIM %.4f\n", static_cast<long long>(number), png.c_str(), p, s);
  }
  // Not zero, because the argument check guarantees at least one FRAME=PNG pair.
  const auto n = static_cast<double>(wanted.size());
  std::printf("mean over %zu frames: PSNR %.2f dB, SSIM %.4f\n", wanted.size(), psnr_sum / n, ssim_sum / n);
  return 0;
}
