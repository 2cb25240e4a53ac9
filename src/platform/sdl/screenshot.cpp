// screenshot: free file names and the RGB PNG writer (libpng).
#include "screenshot.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "../capture/tmpfile.h"

namespace plat {

namespace {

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
bool encode(FILE* out, png_bytepp rows, png_uint_32 width, png_uint_32 height, Failure& failure) {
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
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);  // each pixel 1.2 times taller than wide
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string next_screenshot_path(const std::string& dir) {
  for (int n = 1; n <= 9999; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "flamecube-%04d.png", n);
    const std::filesystem::path path = std::filesystem::path(dir) / name;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path.string();
  }
  return "";
}

bool write_rgb_png(const std::string& path, const uint8_t* rgb, int width, int height, std::string& error) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
  AtomicFile file;
  if (!file.open(path, error)) return false;
  Failure failure;
  if (!encode(file.handle(), rows.data(), static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), failure)) {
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

}  // namespace plat
