// png: the shown frame as an 8-bit indexed PNG, and true-colour PNGs, through libpng.
#include "png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "../common/rgb.h"
#include "../io/atomic_file.h"

namespace plat {

namespace {

// The CRT shows a 320 by 200 pixel 5 units wide and 6 tall: 6 pixels per unit across, 5 down.
constexpr png_uint_32 kPixelsPerUnitX = 6;
constexpr png_uint_32 kPixelsPerUnitY = 5;

struct Failure {
  char message[200] = {};
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::strncpy(failure->message, message, sizeof failure->message - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng leaves by longjmp on error, so only trivially destructible objects live in here.
// With a palette the pixels are 8-bit indices, without one RGB888.
bool encode(FILE* out, png_bytepp rows, png_uint_32 width, png_uint_32 height, const png_color* palette,
            PixelShape shape, Failure& failure) {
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
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 8, palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette != nullptr) {
    png_set_PLTE(png, info, palette, 256);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);  // filters do not help indexed pixels
  }
  if (shape == PixelShape::crt) png_set_pHYs(png, info, kPixelsPerUnitX, kPixelsPerUnitY, PNG_RESOLUTION_UNKNOWN);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The 320 by 200 indices with each pixel repeated `scale` times across and down.
std::vector<uint8_t> scaled_pixels(const Video& video, int scale) {
  const int width = kGraphicsWidth * scale;
  std::vector<uint8_t> out(static_cast<std::size_t>(width) * kGraphicsHeight * scale);
  const uint8_t* vram = video.memory();
  for (int y = 0; y < kGraphicsHeight; ++y) {
    uint8_t* row = out.data() + static_cast<std::size_t>(y) * scale * width;
    for (int x = 0; x < kGraphicsWidth; ++x) std::memset(row + x * scale, vram[y * kGraphicsWidth + x], scale);
    for (int r = 1; r < scale; ++r) std::memcpy(row + static_cast<std::size_t>(r) * width, row, width);
  }
  return out;
}

// Encodes into a temporary file and renames it into place.
bool write_rows(const std::string& path, png_bytepp rows, png_uint_32 width, png_uint_32 height,
                const png_color* palette, PixelShape shape, std::string& error) {
  AtomicFile file;
  if (!file.open(path, error)) return false;
  Failure failure;
  if (!encode(file.handle(), rows, width, height, palette, shape, failure)) {
    file.discard();
    error = "cannot write " + path + ": " + failure.message;
    return false;
  }
  if (!file.commit()) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool write_indexed_png(const std::string& path, const Video& video, int scale, std::string& error) {
  if (scale < 1) scale = 1;
  std::vector<uint8_t> pixels = scaled_pixels(video, scale);
  const auto width = static_cast<png_uint_32>(kGraphicsWidth * scale);
  const auto height = static_cast<png_uint_32>(kGraphicsHeight * scale);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * width;
  png_color palette[256];
  const auto& dac = video.palette();
  for (int i = 0; i < 256; ++i) palette[i] = {expand6(dac[3 * i]), expand6(dac[3 * i + 1]), expand6(dac[3 * i + 2])};

  return write_rows(path, rows.data(), width, height, palette, PixelShape::crt, error);
}

bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error,
                   PixelShape shape) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
  return write_rows(path, rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), nullptr,
                    shape, error);
}

}  // namespace plat
