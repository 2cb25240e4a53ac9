// 16-bit two's-complement helpers: the demo's integer arithmetic wraps here, by name.
#pragma once

#include <cstdint>

namespace demo {

// Low 16 bits as a signed value (C++20 defines the modular narrowing).
constexpr int16_t s16(int32_t v) { return static_cast<int16_t>(v); }

// Low 16 bits as an unsigned value.
constexpr uint16_t u16(int32_t v) { return static_cast<uint16_t>(v); }

// Low 8 bits, unsigned and signed.
constexpr uint8_t u8(int32_t v) { return static_cast<uint8_t>(v); }
constexpr int8_t s8(int32_t v) { return static_cast<int8_t>(v); }

// 16-bit wrapping add, subtract and multiply of signed values.
constexpr int16_t add16(int32_t a, int32_t b) { return s16(a + b); }
constexpr int16_t sub16(int32_t a, int32_t b) { return s16(a - b); }
constexpr int16_t mul16(int32_t a, int32_t b) {
  // The product of two 16-bit values fits in 32 bits only as unsigned; take it there.
  return s16(static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)));
}

// Arithmetic right shift (C++20: rounds toward minus infinity).
constexpr int16_t sar16(int16_t v, int n) { return s16(v >> n); }

}  // namespace demo
