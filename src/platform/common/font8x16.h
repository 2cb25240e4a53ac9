// The console's 8x16 text-mode font: one bitmap per printable ASCII character.
#pragma once

#include <cstdint>

namespace plat {

// Glyphs for the characters 0x20..0x7E, indexed by (character - 0x20). Each glyph is 16 rows,
// top row first; in each row byte bit 7 is the leftmost of the 8 pixels. Row 15 is always dark.
extern const uint8_t kFont8x16[95][16];

// The glyph of a character; characters outside 0x20..0x7E are drawn as blanks.
inline const uint8_t* glyph(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c >= 0x20 && c <= 0x7E ? kFont8x16[c - 0x20] : kFont8x16[0];
}

}  // namespace plat
