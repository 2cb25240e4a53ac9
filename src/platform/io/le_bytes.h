// le_bytes: little-endian numbers appended to, or stored into, a file's bytes (WAV, DRO, VGM).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

inline void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

// Overwrites the four bytes at `at`, which must lie inside `out`.
inline void put32_at(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace plat
