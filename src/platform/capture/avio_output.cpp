// avio_output: write, seek and read-back callbacks on an AtomicFile's descriptor for FFmpeg's muxers.
#include "avio_output.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <unistd.h>

#include <cerrno>

#include "../io/files.h"
#include "../io/waits.h"

namespace plat {

namespace {

// Lets an FFmpeg muxer write into a file that takes its name only on commit. open() hooks the
// callbacks into the format context; write_packet() and seek() then work at the descriptor's own
// offset, while a nested context reads back from a separate place, read_at_. Positions given to
// FFmpeg count from the file's start(), not from the descriptor's zero. commit() and discard()
// both detach the format before they settle the file.
constexpr int kBufferBytes = 1 << 16;

// The file's size, or a position in it, counted from where the output began.
int64_t position(int fd, int64_t start, int64_t offset, int whence, int64_t current) {
  if (whence == AVSEEK_SIZE) {
    const int64_t size = descriptor_size(fd);
    return size >= 0 ? size - start : AVERROR(errno);
  }
  // AVSEEK_FORCE may be combined with whence and is masked off before the comparison. For SEEK_END
  // with start 100, size 500 and offset -10, the result is 390.
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      return offset;
    case SEEK_CUR:
      return current + offset;
    case SEEK_END: {
      const int64_t size = descriptor_size(fd);
      return size >= 0 ? size - start + offset : AVERROR(errno);
    }
    default:
      return AVERROR(EINVAL);
  }
}

// The buffer comes from av_malloc because the context may free and replace it; until the context
// exists, it is freed here.
AVIOContext* context(AvioOutput* self, bool write, int (*read)(void*, uint8_t*, int),
                     int (*write_packet)(void*, uint8_t*, int), int64_t (*seek)(void*, int64_t, int)) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kBufferBytes, write ? 1 : 0, self, read, write_packet, seek);
  if (io == nullptr) av_free(buffer);
  return io;
}

// Frees io->buffer rather than the pointer first allocated, since FFmpeg may have swapped it, and
// avio_context_free() leaves the buffer to its caller. It also nulls io, so a repeated call does
// nothing.
void free_context(AVIOContext*& io) {
  if (io == nullptr) return;
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace

AvioOutput::~AvioOutput() { discard(); }

// Drops any output still open before starting. The format must stay alive until commit() or
// discard(), because release() reads and clears its pb.
bool AvioOutput::open(const std::string& name, AVFormatContext* format, std::string& error, Naming naming) {
  discard();
  if (!file_.open(name, error, naming)) return false;
  io_ = context(this, true, nullptr, &write_packet, file_.seekable() ? &seek : nullptr);
  if (io_ == nullptr) {
    file_.discard();
    error = "out of memory";
    return false;
  }
  format_ = format;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A muxer's second pass opens "its file" again to read it: this one, never a name.
  format_->opaque = this;
  format_->io_open = &open_nested;
  format_->io_close2 = &close_nested;
  return true;
}

int AvioOutput::write_packet(void* opaque, uint8_t* data, int size) {
  auto* self = static_cast<AvioOutput*>(opaque);
  // A pipe that stalls holds the muxer only until a stop signal.
  if (size > 0 && !write_all(self->file_.descriptor(), data, static_cast<std::size_t>(size))) {
    // An errno of 0 becomes EIO, as AVERROR(0) is 0 and would not read as a failure.
    const int err = errno != 0 ? errno : EIO;
    self->file_.note_error(err);
    return AVERROR(err);
  }
  return size;
}

int64_t AvioOutput::seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<AvioOutput*>(opaque);
  const int fd = self->file_.descriptor();
  const int64_t start = self->file_.start();
  const off_t now = ::lseek(fd, 0, SEEK_CUR);
  if (now < 0) return AVERROR(errno);
  const int64_t to = position(fd, start, offset, whence, now - start);
  // A size query ends here, before the descriptor is moved.
  if (whence == AVSEEK_SIZE) return to;
  if (to < 0) return AVERROR(EINVAL);
  if (::lseek(fd, static_cast<off_t>(start + to), SEEK_SET) < 0) return AVERROR(errno);
  return to;
}

int AvioOutput::read_packet(void* opaque, uint8_t* data, int size) {
  auto* self = static_cast<AvioOutput*>(opaque);
  int64_t n = -1;
  do {
    n = read_at(self->file_.descriptor(), data, static_cast<std::size_t>(size), self->file_.start() + self->read_at_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return AVERROR(errno);
  // FFmpeg expects AVERROR_EOF at the end of the data, not a count of 0.
  if (n == 0) return AVERROR_EOF;
  self->read_at_ += n;
  return static_cast<int>(n);
}

int64_t AvioOutput::seek_read(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<AvioOutput*>(opaque);
  const int64_t to = position(self->file_.descriptor(), self->file_.start(), offset, whence, self->read_at_);
  if (whence == AVSEEK_SIZE) return to;
  if (to < 0) return AVERROR(EINVAL);
  self->read_at_ = to;
  return to;
}

int AvioOutput::open_nested(AVFormatContext* s, AVIOContext** pb, const char* /*url*/, int flags,
                            AVDictionary** /*options*/) {
  auto* self = static_cast<AvioOutput*>(s->opaque);
  // Nested opens only read back. They share read_at_, so one must be closed before the next is
  // opened.
  if ((flags & AVIO_FLAG_WRITE) != 0 || !self->readable()) return AVERROR(EPERM);
  self->read_at_ = 0;
  *pb = context(self, false, &read_packet, nullptr, &seek_read);
  return *pb != nullptr ? 0 : AVERROR(ENOMEM);
}

int AvioOutput::close_nested(AVFormatContext* /*s*/, AVIOContext* pb) {
  free_context(pb);
  return 0;
}

void AvioOutput::release() {
  if (format_ != nullptr && format_->pb == io_) format_->pb = nullptr;
  format_ = nullptr;
  free_context(io_);
}

bool AvioOutput::commit() {
  int err = 0;
  if (io_ != nullptr) {
    // Up to a buffer's worth of bytes may still be waiting, and flushing can fail, so the error is
    // read after the flush and before release() frees the context. It is noted on the file before
    // file_.commit() runs.
    avio_flush(io_);
    if (io_->error < 0) err = AVUNERROR(io_->error);
  }
  release();
  if (err != 0) file_.note_error(err);
  return file_.commit();
}

void AvioOutput::discard() {
  release();
  file_.discard();
}

}  // namespace plat
