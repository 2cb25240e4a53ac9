// musik2: OPL2 register writes with the chip's port waits, and the voice operations built on them.
#include "../../platform/platform.h"
#include "../musik2.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr uint8_t kAddressWaits = 6;  // status reads after the register number
constexpr uint8_t kDataWaits = 36;    // status reads after the value

// The modulator's register offset of each voice; the carrier's lies 3 above it.
constexpr uint8_t kOperatorOffset[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

constexpr uint8_t kKeyOffValue = 0x11;  // key-on clear, block 4, F-number bits 9..8 = 01

// A voice outside 0 to 8 is its own offset.
int32_t operator_offset(int32_t voice) { return voice >= 0 && voice <= 8 ? kOperatorOffset[voice] : voice; }

// The same value into a register of the modulator and the carrier.
void both_operators(uint8_t base, int32_t voice, uint8_t value) {
  const int32_t op = operator_offset(voice);
  midiwrite(u8(base + op), value);
  midiwrite(u8(base + 3 + op), value);
}

}  // namespace

void midiwrite(uint8_t adr, uint8_t data) {
  plat::outp(plat::kOplAddressPort, adr);
  for (uint8_t wait = 0; wait < kAddressWaits; ++wait) static_cast<void>(plat::inp(plat::kOplAddressPort));
  plat::outp(plat::kOplDataPort, data);
  for (uint8_t wait = 0; wait < kDataWaits; ++wait) static_cast<void>(plat::inp(plat::kOplAddressPort));
}

void setad(uint8_t attack, uint8_t decay, int16_t voice) { both_operators(0x60, voice, u8(attack * 16 + decay)); }

void setsr(uint8_t sustain, uint8_t release, int16_t voice) { both_operators(0x80, voice, u8(sustain * 16 + release)); }

void endnote(int8_t voice) { midiwrite(u8(0xB0 + voice), kKeyOffValue); }

void setvoice(int8_t wave1, int8_t wave2, int8_t voice) {
  const int32_t op = operator_offset(voice);
  // Both operators at multiplier 1, the modulator 12 dB down; fast attack, no decay, mid sustain.
  midiwrite(u8(0x20 + op), 0x01);
  midiwrite(u8(0x40 + op), 0x10);
  midiwrite(u8(0x60 + op), 0xF0);
  midiwrite(u8(0x80 + op), 0x77);
  midiwrite(u8(0x23 + op), 0x01);
  midiwrite(u8(0x43 + op), 0x00);
  midiwrite(u8(0x63 + op), 0xF0);
  midiwrite(u8(0x83 + op), 0x77);
  midiwrite(u8(0xE0 + op), u8(wave1));
  midiwrite(u8(0xE3 + op), u8(wave2));
  endnote(voice);
}

}  // namespace demo
