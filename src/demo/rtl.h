// rtl: the run-time library's seeded pseudo-random generator, exactly as the demo used it.
#pragma once

#include <cstdint>

namespace demo {

constexpr int kRandMax = 32767;
constexpr uint32_t kRandStart = 1;  // the state before any seeding

extern uint32_t rand_state;

// The generator as the program starts with it.
void reset_rtl();

// Seeding sets the 32-bit state to the seed.
inline void crt_srand(uint16_t seed) { rand_state = seed; }

// state = state * 22695477 + 1 (mod 2^32); the result is bits 16 to 30.
inline int crt_rand() {
  rand_state = rand_state * 22695477u + 1u;
  return static_cast<int>((rand_state >> 16) & 0x7FFFu);
}

}  // namespace demo
