// media: WAV samples read from the file's data chunk; pictures and sound decoded with libavformat and libavcodec.
#include "media.h"

#include <cstring>

#include "files.h"

namespace testing_support {

// Reads sound and video back into plain vectors that tests can compare. read_wav walks a WAV
// file's chunks until it finds the samples. decode opens a decoder for video and one for audio,
// feeds them packets in file order and empties a decoder after each packet it accepts. Pictures go
// out through on_frame one at a time, while sound and stream facts gather in the returned Decoded,
// whose `opened` stays false when the file cannot be opened.
std::vector<int16_t> read_wav(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = testing_support::read_bytes(path.string());
  // Chunks start after the 12-byte RIFF/WAVE header, each with a 4-byte name and a 4-byte size.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = 0;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0 && at + 8 + size <= bytes.size()) {
      std::vector<int16_t> samples(size / 2);
      std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 2);
      return samples;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return {};
}

Decoded decode(const std::filesystem::path& path,
               const std::function<void(int64_t, const std::vector<uint8_t>&)>& on_frame) {
  Decoded out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.string().c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(fmt, nullptr);
  out.opened = true;
  AVCodecContext* decoders[2] = {nullptr, nullptr};
  int index[2] = {-1, -1};  // video, audio
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* par = fmt->streams[i]->codecpar;
    const int kind = par->codec_type == AVMEDIA_TYPE_VIDEO ? 0 : 1;
    index[kind] = static_cast<int>(i);
    if (kind == 0) {
      out.video_codec = par->codec_id;
      out.width = par->width;
      out.height = par->height;
      out.pixel_format = par->format;
      out.aspect = fmt->streams[i]->sample_aspect_ratio;
      out.time_base = fmt->streams[i]->time_base;
    } else {
      out.audio_codec = par->codec_id;
      out.sample_rate = par->sample_rate;
      out.channels = par->ch_layout.nb_channels;
    }
    decoders[kind] = avcodec_alloc_context3(avcodec_find_decoder(par->codec_id));
    avcodec_parameters_to_context(decoders[kind], par);
    decoders[kind]->thread_count = 2;
    avcodec_open2(decoders[kind], nullptr, nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<uint8_t> rgb;
  const auto drain = [&](int kind) {
    // One packet may give no frame or several, so this receives until the decoder has no more to
    // give.
    while (avcodec_receive_frame(decoders[kind], frame) == 0) {
      if (kind == 1) {
        out.sample_format = frame->format;
        const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
        // nb_samples counts per channel: 1024 in stereo appends 2048 values. They are taken as
        // packed 16-bit, which sample_format lets the caller confirm.
        out.samples.insert(out.samples.end(), s, s + frame->nb_samples * frame->ch_layout.nb_channels);
        continue;
      }
      rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
      for (int y = 0; y < frame->height; ++y)
        for (int x = 0; x < frame->width; ++x) {
          // Rows are found by linesize, which may be larger than 4 * width because of padding.
          const uint8_t* p = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0] + 4 * x;  // B G R 0
          uint8_t* q = &rgb[(static_cast<std::size_t>(y) * frame->width + x) * 3];
          q[0] = p[2];
          q[1] = p[1];
          q[2] = p[0];
        }
      out.pts.push_back(frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp);
      // The buffer is reused for the next picture, so on_frame must copy what it wants to keep.
      on_frame(out.frames++, rgb);
    }
  };
  while (av_read_frame(fmt, packet) >= 0) {
    for (int kind = 0; kind < 2; ++kind) {
      if (packet->stream_index != index[kind] || decoders[kind] == nullptr) continue;
      if (kind == 0) {
        ++out.video_packets;
        out.keyframes += (packet->flags & AV_PKT_FLAG_KEY) != 0;
      }
      if (avcodec_send_packet(decoders[kind], packet) == 0) drain(kind);
    }
    av_packet_unref(packet);
  }
  // A null packet tells a decoder that the input is over, which releases the frames it still holds
  // back.
  for (int kind = 0; kind < 2; ++kind)
    if (decoders[kind] != nullptr && avcodec_send_packet(decoders[kind], nullptr) == 0) drain(kind);
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext*& d : decoders) avcodec_free_context(&d);
  avformat_close_input(&fmt);
  return out;
}

}  // namespace testing_support
