// png: the shown frame as an 8-bit indexed PNG, and true-colour PNGs, through libpng.
#include "png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../common/rgb.h"
#include "../common/screen_shape.h"
#include "../io/atomic_file.h"

namespace plat {

namespace {

// The CRT shows a 320 by 200 pixel 5 units wide and 6 tall: 6 pixels per unit across, 5 down.
constexpr png_uint_32 kPixelsPerUnitX = kPixelShapeHeight;
constexpr png_uint_32 kPixelsPerUnitY = kPixelShapeWidth;

// The pixel shape after repeating each pixel `across` by `down` times, in lowest terms.
struct Shape {
  png_uint_32 x;
  png_uint_32 y;
};
Shape pixel_shape(int across, int down) {
  png_uint_32 x = kPixelsPerUnitX * static_cast<png_uint_32>(across);
  png_uint_32 y = kPixelsPerUnitY * static_cast<png_uint_32>(down);
  for (png_uint_32 a = x, b = y; b != 0;) {
    const png_uint_32 r = a % b;
    a = b;
    b = r;
    if (b == 0) {
      x /= a;
      y /= a;
    }
  }
  return {x, y};
}

struct Failure {
  char message[200] = {};
  int err = 0;  // the system's reason when writing the file failed
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::strncpy(failure->message, message, sizeof failure->message - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The file's writes, so that a failure keeps the system's reason ("No space left on device")
// rather than libpng's own words for it.
void write_data(png_structp png, png_bytep data, std::size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, static_cast<FILE*>(png_get_io_ptr(png))) == size) return;
  static_cast<Failure*>(png_get_error_ptr(png))->err = errno != 0 ? errno : EIO;
  png_error(png, "write error");
}

void flush_data(png_structp png) {
  errno = 0;
  if (std::fflush(static_cast<FILE*>(png_get_io_ptr(png))) == 0) return;
  static_cast<Failure*>(png_get_error_ptr(png))->err = errno != 0 ? errno : EIO;
  png_error(png, "write error");
}

// libpng leaves by longjmp on error, so only trivially destructible objects live in here.
// The pixels are 8-bit indices into `palette` (PNG_COLOR_TYPE_PALETTE), RGB888 or RGBA8888.
bool encode(FILE* out, png_bytepp rows, png_uint_32 width, png_uint_32 height, int color_type, const png_color* palette,
            int colours, Shape shape, Failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
  if (png == nullptr) {
    std::strncpy(failure.message, "out of memory", sizeof failure.message - 1);
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, write_data, flush_data);
  png_set_IHDR(png, info, width, height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) png_set_PLTE(png, info, palette, colours);
  // Filters do not help indexed pixels, and for RGB (the CRT look's pictures) they take twice the
  // time for some 5 % less.
  if (color_type != PNG_COLOR_TYPE_RGB_ALPHA) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  if (shape.x != shape.y) png_set_pHYs(png, info, shape.x, shape.y, PNG_RESOLUTION_UNKNOWN);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The indices with each pixel repeated `across` times in its row and each row `down` times.
std::vector<uint8_t> scaled_pixels(const IndexedImage& image, int across, int down) {
  const int width = image.width * across;
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * image.height * down);
  for (int y = 0; y < image.height; ++y) {
    uint8_t* row = out.data() + static_cast<std::size_t>(y) * down * width;
    const uint8_t* from = image.pixels + static_cast<std::size_t>(y) * image.width;
    for (int x = 0; x < image.width; ++x) std::memset(row + x * across, from[x], across);
    for (int r = 1; r < down; ++r) std::memcpy(row + static_cast<std::size_t>(r) * width, row, width);
  }
  return out;
}

// Encodes into a temporary file and renames it into place.
bool write_rows(const std::string& path, png_bytepp rows, png_uint_32 width, png_uint_32 height, int color_type,
                const png_color* palette, int colours, Shape shape, std::string& error, Naming naming = Naming::given) {
  AtomicFile file;
  if (!file.open(path, error, naming)) return false;
  Failure failure;
  if (!encode(file.handle(), rows, width, height, color_type, palette, colours, shape, failure)) {
    file.discard();
    error = failure.err != 0 ? cannot_write(path, failure.err) : "cannot write " + path + ": " + failure.message;
    return false;
  }
  if (!file.commit()) {
    error = cannot_write(path, errno);
    return false;
  }
  return true;
}

// Rows of `channels` bytes per pixel, top first.
std::vector<png_bytep> row_pointers(const uint8_t* pixels, int width, int height, int channels) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * width * channels);
  return rows;
}

}  // namespace

bool write_indexed_png(const std::string& path, const IndexedImage& image, int across, int down, std::string& error,
                       Naming naming) {
  across = std::max(1, across);
  down = std::max(1, down);
  std::vector<uint8_t> pixels = scaled_pixels(image, across, down);
  const auto width = static_cast<png_uint_32>(image.width * across);
  const auto height = static_cast<png_uint_32>(image.height * down);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * width;
  std::vector<png_color> palette(static_cast<std::size_t>(image.colours));
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
  return write_rows(path, rows.data(), width, height, PNG_COLOR_TYPE_PALETTE, palette.data(), image.colours,
                    pixel_shape(across, down), error, naming);
}

bool write_indexed_png(const std::string& path, const Video& video, int scale, std::string& error, Naming naming) {
  uint8_t palette[256 * 3];
  const auto& dac = video.palette();
  for (std::size_t i = 0; i < dac.size(); ++i) palette[i] = expand6(dac[i]);
  const IndexedImage image{video.memory(), kGraphicsWidth, kGraphicsHeight, palette, 256};
  return write_indexed_png(path, image, scale, scale, error, naming);
}

bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error,
                   PixelShape shape, Naming naming) {
  std::vector<png_bytep> rows = row_pointers(rgb, width, height, 3);
  const Shape pixels = shape == PixelShape::crt ? pixel_shape(1, 1) : Shape{1, 1};
  return write_rows(path, rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                    PNG_COLOR_TYPE_RGB, nullptr, 0, pixels, error, naming);
}

bool write_rgba_png(const std::string& path, const uint8_t* rgba, int width, int height, std::string& error) {
  std::vector<png_bytep> rows = row_pointers(rgba, width, height, 4);
  return write_rows(path, rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                    PNG_COLOR_TYPE_RGB_ALPHA, nullptr, 0, Shape{1, 1}, error);
}

}  // namespace plat
