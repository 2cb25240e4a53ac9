// avio_output: an output file as FFmpeg's muxers see it: an AVIOContext over the file's own descriptor.
#pragma once

#include <cstdint>
#include <string>

#include "../io/atomic_file.h"

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace plat {

// The muxer writes, seeks and (for a second pass that moves the index to the front) reads back
// through the descriptor of an AtomicFile: the name is never parsed as a URL ("a:b.mp4",
// "http:x.mp4" are files here) and no other file is ever opened.
class AvioOutput {
 public:
  AvioOutput() = default;
  ~AvioOutput();
  AvioOutput(const AvioOutput&) = delete;
  AvioOutput& operator=(const AvioOutput&) = delete;

  // Opens the file (see AtomicFile::open) and gives `format` its I/O; false with one line in `error`.
  bool open(const std::string& name, AVFormatContext* format, std::string& error, Naming naming = Naming::given);
  // A pipe or device takes the stream as it comes: no seeking back.
  bool seekable() const { return file_.seekable(); }
  // What was written can be read again (a second pass over the file is possible).
  bool readable() const { return file_.readable(); }
  // After the trailer: flushes and completes the file; false with errno set.
  bool commit();
  // Leaves no file (a temporary one is removed); detaches from the format context.
  void discard();

 private:
  static int write_packet(void* opaque, uint8_t* data, int size);
  static int read_packet(void* opaque, uint8_t* data, int size);
  static int64_t seek_read(void* opaque, int64_t offset, int whence);
  static int64_t seek(void* opaque, int64_t offset, int whence);
  static int open_nested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options);
  static int close_nested(AVFormatContext* s, AVIOContext* pb);
  void release();

  AtomicFile file_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  int64_t read_at_ = 0;  // the second pass's position, from the output's start
};

}  // namespace plat
