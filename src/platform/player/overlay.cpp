// overlay: the panels' text and their pixels.
#include "overlay.h"

#include <algorithm>
#include <cstdio>

#include "../common/font8x16.h"
#include "../platform.h"

namespace plat {

namespace {

constexpr int kMargin = 4;
constexpr uint32_t kInk = 0xFFFFFFFF;
constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;

// The image has to be wide enough for the whole line and reach 16 rows below `top`; render_panel()
// sees to both by sizing it from the longest line and the line count.
void draw_line(OverlayImage& image, const std::string& line, int top) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const uint8_t* bits = glyph(line[i]);
    for (int y = 0; y < kGlyphH; ++y)
      for (int x = 0; x < kGlyphW; ++x) {
        // Bit 0x80 is the leftmost pixel, and a clear bit leaves the ground as it is: a row of
        // 0x81 lights only x 0 and 7.
        if ((bits[y] & (0x80 >> x)) == 0) continue;
        const int px = kMargin + static_cast<int>(i) * kGlyphW + x;
        image.argb[static_cast<std::size_t>((top + y) * image.width + px)] = kInk;
      }
  }
}

}  // namespace

OverlayImage render_panel(const std::vector<std::string>& lines, uint32_t ground) {
  OverlayImage image;
  if (lines.empty()) return image;
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Two lines, the longer of 10 characters, give 10 * 8 + 8 = 88 by 2 * 16 + 8 = 40 pixels.
  image.width = static_cast<int>(longest) * kGlyphW + 2 * kMargin;
  image.height = static_cast<int>(lines.size()) * kGlyphH + 2 * kMargin;
  image.argb.assign(static_cast<std::size_t>(image.width) * image.height, ground);
  for (std::size_t i = 0; i < lines.size(); ++i) draw_line(image, lines[i], kMargin + static_cast<int>(i) * kGlyphH);
  return image;
}

std::vector<std::string> help_lines(const std::vector<KeyHelp>& keys, const std::string& title) {
  std::size_t column = 0;
  for (const KeyHelp& k : keys) column = std::max(column, std::string(k.key).size());
  std::vector<std::string> lines = {title, ""};
  for (const KeyHelp& k : keys) {
    std::string line = std::string("  ") + k.key;
    // The 5 is the indent of 2 plus a gap of at least 3. In key_help() the longest entry, "F11,
    // Alt+Enter", has 14 characters, so the meanings start after 19.
    line.resize(column + 5, ' ');
    lines.push_back(line + k.meaning);
  }
  lines.emplace_back("");
  lines.emplace_back("  F1 or H again closes this help.");
  return lines;
}

namespace {

// As wide as the panel's other lines, so that it stays in its corner of the smallest window.
constexpr int kTimelineColumns = 15;

std::string clock_text(double seconds) {
  // Whole tenths, cut off and not rounded: 93.58 s becomes 935, shown as 1:33.5. A negative time
  // shows as 0:00.0.
  const auto tenths = static_cast<long>(std::max(0.0, seconds) * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

}  // namespace

std::vector<std::string> timeline_lines(const Timeline& timeline, const Place& place) {
  const double length = timeline.length_seconds();
  const auto per_second = static_cast<double>(timeline.units_per_second());
  std::string bar = "[";
  for (int c = 0; c < kTimelineColumns; ++c) {
    // Each column takes the stage at its middle: in a run of 60 s, column 0 looks at 2 s and
    // column 14 at 58 s.
    const double at = (c + 0.5) / kTimelineColumns * length;
    switch (timeline.at_units(static_cast<uint64_t>(at * per_second)).stage) {
      case Place::Stage::picture:
        bar += '-';
        break;
      case Place::Stage::object:
        bar += '=';
        break;
      case Place::Stage::wait:
        bar += '.';
        break;
    }
  }
  const double now = timeline.seconds(place);
  // At the very end now / length is 1, which would give column 15, one past the last, hence the
  // clamp. Halfway gives column 7, and the + 1 below steps over the opening bracket.
  const int marked = std::clamp(static_cast<int>(now / length * kTimelineColumns), 0, kTimelineColumns - 1);
  bar[static_cast<std::size_t>(marked) + 1] = '#';
  bar += ']';
  return {bar, clock_text(now) + " / " + clock_text(length)};
}

std::vector<std::string> status_lines(const Status& s) {
  std::vector<std::string> lines;
  if (!s.notice.empty()) lines.push_back(s.notice);
  if (s.hint) lines.emplace_back("F1 help");
  // The details have their own line for this, so the hint gives way to them and the message does
  // not appear twice.
  if (s.no_sound_hint && !s.details) lines.emplace_back("no sound device");
  if (s.details) {
    char text[64];
    if (s.stage != kStageWait) {
      std::snprintf(text, sizeof text, "%s frame %u", s.stage.empty() ? "start" : s.stage.c_str(), s.frame);
      lines.emplace_back(text);
      if (!s.paused) {
        std::snprintf(text, sizeof text, "%.1f fps", s.fps);
        lines.emplace_back(text);
      }
    } else {
      lines.emplace_back("credits");
    }
    if (s.song_step >= 0) {
      std::snprintf(text, sizeof text, "song step %d", s.song_step);
      lines.emplace_back(text);
    }
    lines.insert(lines.end(), s.timeline.begin(), s.timeline.end());
    if (s.looping) lines.emplace_back("loop");
    if (s.no_sound) lines.emplace_back("no sound device");
  }
  if (s.paused) lines.emplace_back("paused");
  return lines;
}

}  // namespace plat
