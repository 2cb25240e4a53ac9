// gifwriter: FFmpeg's GIF encoder fed palette pictures, its muxer writing through the output's own descriptor.
#include "gifwriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

namespace {

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

GifWriter::~GifWriter() { close(); }

// Keeps only the first error, since later ones tend to follow from it. It returns false so callers
// can return its result directly; a code of 0 adds no FFmpeg text. Once set, the error makes
// write() and finish() refuse.
bool GifWriter::fail(const std::string& what, int code) {
  if (error_.empty()) error_ = what + (code != 0 ? ": " + describe(code) : "");
  return false;
}

bool GifWriter::open(const std::string& path, int width, int height, Naming naming, std::string& error) {
  path_ = output_name(path);
  width_ = width;
  height_ = height;
  av_log_set_level(AV_LOG_ERROR);
  // The steps run in a lambda so that each can stop at its first failure while cleanup stays in
  // one place below.
  const bool ok = [&] {
    int r = avformat_alloc_output_context2(&format_, nullptr, "gif", nullptr);
    if (r < 0 || format_ == nullptr) return fail("cannot set up the GIF muxer", r);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (codec == nullptr) return fail("GIF encoding is unavailable in this FFmpeg", 0);
    // The output puts its own message straight into error_, so fail() isn't needed here.
    if (!output_.open(path, format_, error_, naming)) return false;
    codec_ = avcodec_alloc_context3(codec);
    stream_ = avformat_new_stream(format_, nullptr);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (codec_ == nullptr || stream_ == nullptr || picture_ == nullptr || packet_ == nullptr)
      return fail("out of memory", AVERROR(ENOMEM));
    codec_->width = width;
    codec_->height = height;
    codec_->pix_fmt = AV_PIX_FMT_PAL8;
    codec_->time_base = AVRational{1, 100};  // GIF's delays count hundredths
    r = avcodec_open2(codec_, codec, nullptr);
    if (r < 0) return fail("cannot start the GIF encoder", r);
    // Copied only after the encoder is open, so the stream also gets what opening filled in.
    r = avcodec_parameters_from_context(stream_->codecpar, codec_);
    if (r < 0) return fail("cannot set up the GIF stream", r);
    stream_->time_base = codec_->time_base;
    picture_->format = AV_PIX_FMT_PAL8;
    picture_->width = width;
    picture_->height = height;
    r = av_frame_get_buffer(picture_, 0);
    if (r < 0) return fail("cannot allocate a picture", r);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "loop", "0", 0);  // for ever
    r = avformat_write_header(format_, &options);
    // Freed before the result is checked, so neither outcome leaks the entries the muxer left.
    av_dict_free(&options);
    if (r < 0) return fail("cannot write " + path_, r);
    return true;
  }();
  if (!ok) {
    error = error_;
    close();
  }
  return ok;
}

bool GifWriter::write(const uint8_t* indices, const Palette& palette, int hundredths) {
  if (!error_.empty()) return false;
  // The encoder may still hold the last picture; then this one gets a buffer of its own.
  int r = av_frame_make_writable(picture_);
  if (r < 0) return fail("cannot allocate a picture", r);
  // Each colour through the first index that holds it: FFmpeg's encoder (5.1) gives the pixels of
  // a repeated colour index 0 where it writes a palette of the picture's own, so no pixel may use one.
  std::array<uint8_t, 256> first{};
  // Maps each index to the lowest one of the same colour: if entries 0 and 7 are both black,
  // first[7] is 0 and pixels of 7 are stored as 0.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    first[i] = static_cast<uint8_t>(i);
    for (std::size_t j = 0; j < i; ++j) {
      if (palette[j] == palette[i]) {
        first[i] = static_cast<uint8_t>(j);
        break;
      }
    }
  }
  for (int y = 0; y < height_; ++y) {
    // Rows of the frame may be padded, so they step by linesize, while the input rows are packed
    // at width_ bytes.
    uint8_t* out = picture_->data[0] + static_cast<std::ptrdiff_t>(y) * picture_->linesize[0];
    const uint8_t* in = indices + static_cast<std::ptrdiff_t>(y) * width_;
    for (int x = 0; x < width_; ++x) out[x] = first[in[x]];
  }
  auto* colours = reinterpret_cast<uint32_t*>(picture_->data[1]);
  // PAL8 keeps its palette in the second plane as 32-bit ARGB; the top byte makes each entry
  // opaque.
  for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = 0xFF000000u | palette[i];
  // The muxer times each picture by the next one's start, the last by its final delay.
  picture_->pts = pts_;
  // At least 1, so times strictly increase: lengths 5, 0, 3 start at 0, 5, 6 and leave pts_ at 9.
  last_ = std::max(hundredths, 1);
  pts_ += last_;
  return encode(picture_);
}

// Sends one picture, then writes out every packet that is ready. EAGAIN means the encoder wants
// more input; a null frame starts the final drain, which ends in EOF.
bool GifWriter::encode(AVFrame* frame) {
  int r = avcodec_send_frame(codec_, frame);
  if (r < 0) return fail("cannot encode " + path_, r);
  while (true) {
    r = avcodec_receive_packet(codec_, packet_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return fail("cannot encode " + path_, r);
    // Writing the header may have changed the stream's time base, so packet times are converted
    // from the encoder's.
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    r = av_interleaved_write_frame(format_, packet_);
    if (r < 0) return fail("cannot write " + path_, r);
  }
}

bool GifWriter::finish() {
  if (!error_.empty() || format_ == nullptr) return false;
  if (!encode(nullptr)) return false;
  // Must be set before the trailer, as no later picture gives the last one its length.
  av_opt_set_int(format_->priv_data, "final_delay", last_, 0);
  const int r = av_write_trailer(format_);
  if (r < 0) return fail("cannot write " + path_, r);
  if (!output_.commit()) return fail("cannot write " + path_, AVERROR(errno));
  return true;
}

// Runs after a failed open() and again from the destructor, so pointers must end up null;
// avformat_free_context doesn't clear its argument. The output goes first because it detaches from
// the format context, which must still exist. stream_ belongs to that context and is freed with
// it.
void GifWriter::close() {
  output_.discard();
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&codec_);
  av_frame_free(&picture_);
  av_packet_free(&packet_);
}

}  // namespace plat
