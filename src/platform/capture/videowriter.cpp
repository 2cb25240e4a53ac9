// videowriter: libx264 and AAC into MP4, or FFV1 and FLAC into Matroska, through the output's own descriptor.
#include "videowriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/processors.h"

namespace plat {

namespace {

constexpr const char* kVideoEncoder = "libx264";
constexpr const char* kPreset = "veryfast";
constexpr const char* kQuality = "20";  // x264's constant rate factor
// Frames x264 looks ahead for its rate control: two fewer than the preset's 10, which measured the
// same quality and size, and 13 MB less at the default size.
constexpr int kLookAhead = 8;
constexpr int kKeyframeSeconds = 5;
constexpr int64_t kAudioBitRate = 192000;
constexpr int kFfv1Slices = 4;  // a frame's slices, coded in parallel

// Each frame thread holds frames of its own; past this many samples a frame (2560 by 1600 at
// 4:2:0, or 1920 by 1080 at 4:4:4, fit under it) only half as many threads run.
constexpr int64_t kLargeFrameSamples = 8'000'000;

int encoder_threads(const VideoWriter::Settings& s) {
  const int64_t luma = int64_t{s.width} * s.height;
  const int64_t samples = luma + (s.format == VideoWriter::Format::h264_420 ? luma / 2 : 2 * luma);
  const int most = samples > kLargeFrameSamples ? VideoWriter::kMaxThreads / 2 : VideoWriter::kMaxThreads;
  return std::clamp(usable_processors(), 1, most);
}

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

VideoWriter::~VideoWriter() { close(); }

bool VideoWriter::fail(const std::string& what, int code) {
  if (error_.empty()) error_ = what + (code != 0 ? ": " + describe(code) : "");
  return false;
}

bool VideoWriter::open(const std::string& path, const Settings& settings, std::string& error) {
  path_ = output_name(path);
  av_log_set_level(AV_LOG_ERROR);  // the encoders' start-up notes are not for the console
  const bool ok = [&] {
    // No file name for FFmpeg: the output's own descriptor is the muxer's only file.
    const bool mkv = settings.format == Format::ffv1;
    const int r = avformat_alloc_output_context2(&format_, nullptr, mkv ? "matroska" : "mp4", nullptr);
    if (r < 0 || format_ == nullptr)
      return fail(mkv ? "cannot set up the Matroska muxer" : "cannot set up the MP4 muxer", r);
    if (!output_.open(path, format_, error_, settings.naming)) return false;
    if (!open_video(settings) || !open_audio(settings)) return false;
    packet_ = av_packet_alloc();
    if (packet_ == nullptr) return fail("out of memory", AVERROR(ENOMEM));
    AVDictionary* options = nullptr;
    if (!mkv) av_dict_set(&options, "movflags", movflags(), 0);
    const int h = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (h < 0) return fail("cannot write " + path_, h);
    return true;
  }();
  if (!ok) {
    error = error_;
    close();
  }
  return ok;
}

bool VideoWriter::open_video(const Settings& s) {
  const bool lossless = s.format == Format::ffv1;
  const AVCodec* codec =
      lossless ? avcodec_find_encoder(AV_CODEC_ID_FFV1) : avcodec_find_encoder_by_name(kVideoEncoder);
  if (codec == nullptr)
    return fail(lossless ? "FFV1 encoding is unavailable in this FFmpeg"
                         : "H.264 encoding is unavailable: FFmpeg has no libx264 encoder",
                0);
  video_ = avcodec_alloc_context3(codec);
  video_stream_ = avformat_new_stream(format_, nullptr);
  picture_ = av_frame_alloc();
  if (video_ == nullptr || video_stream_ == nullptr || picture_ == nullptr)
    return fail("out of memory", AVERROR(ENOMEM));
  video_->width = s.width;
  video_->height = s.height;
  video_->time_base = AVRational{1, s.fps};
  video_->framerate = AVRational{s.fps, 1};
  if (s.aspect_num > 0 && s.aspect_den > 0) video_->sample_aspect_ratio = AVRational{s.aspect_num, s.aspect_den};
  video_->thread_count = encoder_threads(s);
  if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (lossless) {
    set_up_ffv1();
  } else {
    set_up_h264(s);
  }
  int r = avcodec_open2(video_, codec, nullptr);
  if (r < 0) return fail(lossless ? "cannot start the FFV1 encoder" : "cannot start the H.264 encoder", r);
  r = avcodec_parameters_from_context(video_stream_->codecpar, video_);
  if (r < 0) return fail("cannot set up the video stream", r);
  video_stream_->time_base = video_->time_base;
  video_stream_->avg_frame_rate = video_->framerate;
  video_stream_->sample_aspect_ratio = video_->sample_aspect_ratio;
  picture_->format = video_->pix_fmt;
  picture_->width = s.width;
  picture_->height = s.height;
  r = av_frame_get_buffer(picture_, 0);
  if (r < 0) return fail("cannot allocate a video frame", r);
  return true;
}

void VideoWriter::set_up_h264(const Settings& s) {
  video_->pix_fmt = s.format == Format::h264_444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
  video_->gop_size = s.fps * kKeyframeSeconds;
  // What the scaler produces from the screen's sRGB colours: BT.601 matrix, limited range.
  video_->colorspace = AVCOL_SPC_SMPTE170M;
  video_->color_range = AVCOL_RANGE_MPEG;
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_IEC61966_2_1;
  av_opt_set(video_->priv_data, "preset", kPreset, 0);
  av_opt_set(video_->priv_data, "crf", kQuality, 0);
  av_opt_set_int(video_->priv_data, "rc-lookahead", kLookAhead, 0);
}

// FFV1 version 3 as archives keep it: every frame a keyframe, a CRC in every slice, slices for
// the threads, the range coder.
void VideoWriter::set_up_ffv1() {
  video_->pix_fmt = AV_PIX_FMT_BGR0;  // 8-bit RGB, which FFV1 codes as a reversible colour transform
  video_->gop_size = 1;
  video_->level = 3;
  video_->colorspace = AVCOL_SPC_RGB;
  video_->color_range = AVCOL_RANGE_JPEG;
  video_->color_primaries = AVCOL_PRI_BT709;
  video_->color_trc = AVCOL_TRC_IEC61966_2_1;
  av_opt_set_int(video_->priv_data, "slicecrc", 1, 0);
  av_opt_set_int(video_->priv_data, "slices", kFfv1Slices, 0);
  av_opt_set(video_->priv_data, "coder", "range_def", 0);
}

int VideoWriter::pixel_format() const { return video_ != nullptr ? video_->pix_fmt : AV_PIX_FMT_NONE; }

bool VideoWriter::open_audio(const Settings& s) {
  const bool lossless = s.format == Format::ffv1;
  const AVCodec* codec = avcodec_find_encoder(lossless ? AV_CODEC_ID_FLAC : AV_CODEC_ID_AAC);
  if (codec == nullptr)
    return fail(lossless ? "FLAC encoding is unavailable in this FFmpeg" : "AAC encoding is unavailable in this FFmpeg",
                0);
  audio_ = avcodec_alloc_context3(codec);
  audio_stream_ = avformat_new_stream(format_, nullptr);
  sound_ = av_frame_alloc();
  if (audio_ == nullptr || audio_stream_ == nullptr || sound_ == nullptr) return fail("out of memory", AVERROR(ENOMEM));
  // FLAC takes the samples as they are; AAC wants planar floats.
  const AVSampleFormat format = lossless ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
  audio_->sample_fmt = format;
  audio_->sample_rate = s.sample_rate;
  av_channel_layout_default(&audio_->ch_layout, s.channels);
  if (!lossless) audio_->bit_rate = kAudioBitRate;
  audio_->time_base = AVRational{1, s.sample_rate};
  if ((format_->oformat->flags & AVFMT_GLOBALHEADER) != 0) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(audio_, codec, nullptr);
  if (r < 0) return fail(lossless ? "cannot start the FLAC encoder" : "cannot start the AAC encoder", r);
  r = avcodec_parameters_from_context(audio_stream_->codecpar, audio_);
  if (r < 0) return fail("cannot set up the audio stream", r);
  audio_stream_->time_base = audio_->time_base;

  if (!lossless) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, s.channels);
    r = swr_alloc_set_opts2(&resampler_, &layout, format, s.sample_rate, &layout, AV_SAMPLE_FMT_S16, s.sample_rate, 0,
                            nullptr);
    if (r >= 0) r = swr_init(resampler_);
    av_channel_layout_uninit(&layout);
    if (r < 0) return fail("cannot set up the sample converter", r);
  }
  fifo_ = av_audio_fifo_alloc(format, s.channels, audio_->frame_size * 4);
  if (fifo_ == nullptr) return fail("out of memory", AVERROR(ENOMEM));
  sound_->format = format;
  sound_->nb_samples = audio_->frame_size;
  sound_->sample_rate = s.sample_rate;
  r = av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
  if (r >= 0) r = av_frame_get_buffer(sound_, 0);
  if (r < 0) return fail("cannot allocate an audio frame", r);
  return true;
}

AVFrame* VideoWriter::picture() {
  // The encoder may still hold the previous picture's buffer; then this one gets its own.
  if (picture_ != nullptr && av_frame_make_writable(picture_) < 0)
    fail("cannot allocate a video frame", AVERROR(ENOMEM));
  return picture_;
}

bool VideoWriter::encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int r = avcodec_send_frame(codec, frame);
  if (r < 0) return fail("cannot encode " + path_, r);
  while (true) {
    r = avcodec_receive_packet(codec, packet_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return fail("cannot encode " + path_, r);
    if (packet_->duration == 0 && codec == video_) packet_->duration = 1;
    av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
    packet_->stream_index = stream->index;
    r = av_interleaved_write_frame(format_, packet_);  // takes the packet's data
    if (r < 0) return fail("cannot write " + path_, r);
  }
}

bool VideoWriter::write_picture() {
  if (!error_.empty()) return false;
  picture_->pts = next_pts_++;
  return encode(video_, video_stream_, picture_);
}

bool VideoWriter::write_audio(const int16_t* samples, std::size_t count) {
  if (!error_.empty()) return false;
  if (resampler_ == nullptr) {  // the encoder takes the samples as they are
    void* in[1] = {const_cast<int16_t*>(samples)};
    if (av_audio_fifo_write(fifo_, in, static_cast<int>(count)) < static_cast<int>(count))
      return fail("out of memory", AVERROR(ENOMEM));
    return drain_audio(false);
  }
  const int channels = audio_->ch_layout.nb_channels;
  std::vector<std::vector<float>> planes(static_cast<std::size_t>(channels), std::vector<float>(count));
  std::vector<uint8_t*> out;
  out.reserve(planes.size());
  for (auto& plane : planes) out.push_back(reinterpret_cast<uint8_t*>(plane.data()));
  const auto* in = reinterpret_cast<const uint8_t*>(samples);
  const int n = swr_convert(resampler_, out.data(), static_cast<int>(count), &in, static_cast<int>(count));
  if (n < 0) return fail("cannot convert the audio", n);
  const int w = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(out.data()), n);
  if (w < n) return fail("out of memory", AVERROR(ENOMEM));
  return drain_audio(false);
}

// Encodes whole frames from the queue; at the end the short last one, then the encoder's rest.
bool VideoWriter::drain_audio(bool final) {
  while (av_audio_fifo_size(fifo_) >= audio_->frame_size || (final && av_audio_fifo_size(fifo_) > 0)) {
    if (av_frame_make_writable(sound_) < 0) return fail("cannot allocate an audio frame", AVERROR(ENOMEM));
    const int n = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), audio_->frame_size);
    if (n <= 0) return fail("cannot read the audio queue", n);
    sound_->nb_samples = n;
    sound_->pts = samples_out_;
    samples_out_ += n;
    if (!encode(audio_, audio_stream_, sound_)) return false;
  }
  return !final || encode(audio_, audio_stream_, nullptr);
}

bool VideoWriter::finish() {
  if (!error_.empty() || format_ == nullptr) return false;
  if (!drain_audio(true) || !encode(video_, video_stream_, nullptr)) return false;
  const int r = av_write_trailer(format_);
  if (r < 0) return fail("cannot write " + path_, r);
  if (!output_.commit()) return fail("cannot write " + path_, AVERROR(errno));
  return true;
}

// The index at the front, so that players start at once, when the file can be read back to move
// it there; a pipe gets fragments, each with its own index.
const char* VideoWriter::movflags() const {
  if (!output_.seekable()) return "+frag_keyframe+empty_moov+default_base_moof";
  return output_.readable() ? "+faststart" : "";
}

void VideoWriter::close() {
  output_.discard();
  avformat_free_context(format_);
  format_ = nullptr;
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  av_frame_free(&picture_);
  av_frame_free(&sound_);
  av_packet_free(&packet_);
  if (fifo_ != nullptr) av_audio_fifo_free(fifo_);
  fifo_ = nullptr;
  swr_free(&resampler_);
}

}  // namespace plat
