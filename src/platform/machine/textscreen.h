// textscreen: the 80 by 25 colour text console the credits are written to.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace plat {

constexpr int kTextCols = 80;
constexpr int kTextRows = 25;

struct Cell {
  char ch = ' ';
  uint8_t attr = 0x07;  // low nibble foreground, high nibble background
  bool operator==(const Cell&) const = default;
};

// Written by the demo on the main flow; the backends read it there too.
class TextScreen {
 public:
  void clear();  // mode 3 set: blank screen, cursor top-left, grey on black
  void set_color(uint8_t color) { color_ = static_cast<uint8_t>(color & 0x0F); }
  void write(const char* s);  // 10 moves down (scrolling on the last row), 13 to column 0
  void set_cursor_shape(uint8_t shape) { shape_ = shape; }

  const Cell& at(int row, int col) const { return cells_[static_cast<std::size_t>(row * kTextCols + col)]; }
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  uint8_t cursor_shape() const { return shape_; }
  uint8_t color() const { return color_; }
  // Rows 1 up to the last one holding a character, trailing blanks cut; ANSI colours on request.
  std::string dump(bool ansi) const;
  bool empty() const;
  // Two consoles look the same: characters, colours, cursor place and shape, the colour of the next character.
  bool operator==(const TextScreen&) const = default;

 private:
  void put(char ch);
  void line_feed();

  std::array<Cell, kTextCols * kTextRows> cells_{};
  int row_ = 0;
  int col_ = 0;
  uint8_t color_ = 7;
  uint8_t shape_ = 2;
};

}  // namespace plat
