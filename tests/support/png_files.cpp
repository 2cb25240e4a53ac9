// png_files: PNG files through libpng's simplified reader.
#include "png_files.h"

#include <png.h>

namespace testing_support {

// Reads a PNG in two steps, the header first to size the buffer and then the pixels, and sets
// width and height only when both succeed.
std::vector<uint8_t> read_rgb_png(const std::string& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // Set before the size is taken, which depends on it: 640 by 400 needs 768000 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

}  // namespace testing_support
