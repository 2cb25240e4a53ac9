// textscreen: character output, line movement and scrolling of the text console.
#include "textscreen.h"

#include <algorithm>

namespace plat {

void TextScreen::clear() {
  cells_.fill(Cell{});
  row_ = col_ = 0;
  color_ = 7;
}

void TextScreen::line_feed() {
  if (row_ < kTextRows - 1) {
    ++row_;
    return;
  }
  std::copy(cells_.begin() + kTextCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kTextCols, cells_.end(), Cell{});
}

void TextScreen::put(char ch) {
  cells_[static_cast<std::size_t>(row_ * kTextCols + col_)] = Cell{ch, color_};
  if (++col_ == kTextCols) {  // wraps like the BIOS teletype output
    col_ = 0;
    line_feed();
  }
}

void TextScreen::write(const char* s) {
  for (; *s != '\0'; ++s) {
    if (*s == '\n') {
      line_feed();  // down one line, same column
    } else if (*s == '\r') {
      col_ = 0;
    } else {
      put(*s);
    }
  }
}

bool TextScreen::empty() const {
  return std::all_of(cells_.begin(), cells_.end(), [](const Cell& c) { return c.ch == ' '; });
}

std::string TextScreen::dump(bool ansi) const {
  int last = -1;
  for (int r = 0; r < kTextRows; ++r)
    for (int c = 0; c < kTextCols; ++c)
      if (at(r, c).ch != ' ') last = r;
  std::string out;
  for (int r = 0; r <= last; ++r) {
    int end = kTextCols;
    while (end > 0 && at(r, end - 1).ch == ' ') --end;
    int shown = -1;
    for (int c = 0; c < end; ++c) {
      const int fg = at(r, c).attr & 0x0F;
      if (ansi && fg != shown && at(r, c).ch != ' ') {
        // Text palette colour to the terminal's: 4 red, 15 bright white, others plain.
        out += "\x1b[0m";
        if (fg == 4) out += "\x1b[31m";
        if (fg == 15) out += "\x1b[1;97m";
        shown = fg;
      }
      out += at(r, c).ch;
    }
    if (ansi && shown != -1) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace plat
