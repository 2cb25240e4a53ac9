// versions: asks each linked library for its version, so --version shows what really runs.
#include "versions.h"

#include <adplug/adplug.h>
#include <png.h>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {

namespace {

// Lists the libraries with the versions they report at run time; dotted() unpacks FFmpeg's packed
// numbers, 8 bits each for minor and micro, so 0x3C1F66 reads 60.31.102.
std::string dotted(unsigned version) {
  return std::to_string(AV_VERSION_MAJOR(version)) + "." + std::to_string(AV_VERSION_MINOR(version)) + "." +
         std::to_string(AV_VERSION_MICRO(version));
}

}  // namespace

std::vector<LibraryVersion> library_versions() {
  // The release string names FFmpeg as a whole, while each of its libraries has a number of its
  // own.
  const std::string ffmpeg = std::string(av_version_info()) + " (libavcodec " + dotted(avcodec_version()) +
                             ", libavformat " + dotted(avformat_version()) + ", libavutil " + dotted(avutil_version()) +
                             ", libswscale " + dotted(swscale_version()) + ", libswresample " +
                             dotted(swresample_version()) + ")";
  // libpng ignores the pointer it is given here, so no write struct has to be created.
  return {
      {"AdPlug", CAdPlug::get_version()},
      {"FFmpeg", ffmpeg},
      {"libpng", png_get_libpng_ver(nullptr)},
      {"zlib", zlibVersion()},
  };
}

}  // namespace plat
