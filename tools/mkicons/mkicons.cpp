// mkicons: writes the program's icon theme files, PNGs at the usual sizes and a scalable SVG.
//
// Usage: mkicons [--ico FILE] OUT_DIR NAME SIZE...
//
// Writes OUT_DIR/NxN/apps/NAME.png for each size N and OUT_DIR/scalable/apps/NAME.svg, laid out as
// an icon theme's folders (share/icons/hicolor/ takes OUT_DIR's contents as they are). The SVG
// draws the same tile with the emblem's picture pixels as rectangles, so it stays sharp at any size.
// --ico also puts the PNGs into FILE, a Windows icon (each size an image stored as PNG).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/icon.h"
#include "platform/capture/png.h"
#include "platform/io/atomic_file.h"

namespace {

constexpr double kViewBox = 1000;  // the SVG's side in its own units

bool make_folder(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) error = "cannot create " + dir.string() + ": " + ec.message();
  return !ec;
}

// One path per colour, each a list of one-row runs of that colour in picture pixels.
std::string svg_text() {
  const app::IconEmblem& e = app::icon_emblem();
  std::map<uint32_t, std::string> runs;
  for (int y = 0; y < e.rows; ++y) {
    int x = 0;
    while (x < e.columns) {
      const auto colour_at = [&](int cx) {
        const uint8_t* c = &e.rgb[(static_cast<std::size_t>(y) * e.columns + cx) * 3];
        return static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
      };
      const uint32_t colour = colour_at(x);
      int end = x + 1;
      while (end < e.columns && colour_at(end) == colour) ++end;
      if (colour != 0) {
        char run[64];
        std::snprintf(run, sizeof run, "M%d %dh%dv1h-%dz", x, y, end - x, end - x);
        runs[colour] += run;
      }
      x = end;
    }
  }
  char head[512];
  std::snprintf(head, sizeof head,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 %g %g\">\n"
                "<rect width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"#000000\"/>\n"
                "<g transform=\"translate(%.4f %.4f) scale(%.6f %.6f)\" shape-rendering=\"crispEdges\">\n",
                kViewBox, kViewBox, kViewBox, kViewBox, e.corner * kViewBox, e.left * kViewBox, e.top * kViewBox,
                e.width * kViewBox / e.columns, e.height * kViewBox / e.rows);
  std::string svg = head;
  for (const auto& [colour, d] : runs) {
    char fill[16];
    std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(colour));
    svg += std::string("<path fill=\"") + fill + "\" d=\"" + d + "\"/>\n";
  }
  return svg + "</g>\n</svg>\n";
}

bool write_text(const std::string& path, const std::string& text, std::string& error) {
  plat::AtomicFile file;
  if (!file.open(path, error)) return false;
  if (!file.write(text.data(), text.size()) || !file.commit()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

void put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8 & 0xFF);
}

void put32(std::string& out, std::size_t v) {
  put16(out, static_cast<unsigned>(v & 0xFFFF));
  put16(out, static_cast<unsigned>(v >> 16 & 0xFFFF));
}

// An ICO file: its header, one directory entry per image, then the images (PNG files as they are).
bool write_ico(const std::string& path, const std::vector<int>& sizes, const std::vector<std::string>& pngs,
               std::string& error) {
  std::string ico;
  put16(ico, 0);
  put16(ico, 1);  // an icon, not a cursor
  put16(ico, static_cast<unsigned>(sizes.size()));
  std::size_t offset = 6 + 16 * sizes.size();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);  // 0 stands for 256
    ico += static_cast<char>(side);
    ico += static_cast<char>(side);
    ico += '\0';  // no palette
    ico += '\0';
    put16(ico, 1);   // colour planes
    put16(ico, 32);  // bits per pixel
    put32(ico, pngs[i].size());
    put32(ico, offset);
    offset += pngs[i].size();
  }
  for (const std::string& png : pngs) ico += png;
  return write_text(path, ico, error);
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  std::string ico;
  if (argc > 2 && std::string(argv[1]) == "--ico") {
    ico = argv[2];
    argc -= 2;
    argv += 2;
  }
  std::vector<int> sizes;
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 1 || size > app::kMaxIconSize) {
      std::fprintf(stderr, "mkicons: bad size %s\n", argv[i]);
      return 2;
    }
    sizes.push_back(size);
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: mkicons [--ico FILE] OUT_DIR NAME SIZE...\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string name = argv[2];
  std::string error;
  std::vector<std::string> pngs;
  for (const int size : sizes) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = out / dim / "apps";
    const std::vector<uint8_t> pixels = app::artwork_icon(size);
    if (!make_folder(dir, error) ||
        !plat::write_rgba_png((dir / (name + ".png")).string(), pixels.data(), size, size, error)) {
      std::fprintf(stderr, "mkicons: %s\n", error.c_str());
      return 1;
    }
    pngs.push_back(read_whole(dir / (name + ".png")));
  }
  if (!ico.empty() && !write_ico(ico, sizes, pngs, error)) {
    std::fprintf(stderr, "mkicons: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path scalable = out / "scalable" / "apps";
  if (!make_folder(scalable, error) || !write_text((scalable / (name + ".svg")).string(), svg_text(), error)) {
    std::fprintf(stderr, "mkicons: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
