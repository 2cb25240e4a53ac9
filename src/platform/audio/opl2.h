// opl2: what flamecube knows of the OPL2 chip: its ports, its registers, the platform's set-up write, the emulator
// cores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../platform.h"

namespace plat {

// The chip's ports are the boundary's: kOplAddressPort (a write selects the register, a read gives
// the status) and kOplDataPort (a write sets the selected register).

namespace opl2 {

// Registers of the whole chip.
constexpr uint8_t kTestRegister = 0x01;    // bit 5 (kWaveformEnable): waveform selection enabled
constexpr uint8_t kWaveformEnable = 0x20;  // while clear, every operator plays a sine
constexpr uint8_t kTimer1 = 0x02;
constexpr uint8_t kTimer2 = 0x03;
constexpr uint8_t kTimerControl = 0x04;
constexpr uint8_t kNoteSelect = 0x08;  // composite sine mode and keyboard split
constexpr uint8_t kRhythm = 0xBD;      // depths, rhythm mode and the drums' keys

// Operator banks: the bank plus the operator's offset (0x00-0x05, 0x08-0x0D, 0x10-0x15).
constexpr uint8_t kCharacter = 0x20;       // tremolo, vibrato, sustain, key scaling, multiplier
constexpr uint8_t kLevel = 0x40;           // key scale level, total level
constexpr uint8_t kAttackDecay = 0x60;     // attack rate (high nibble), decay rate
constexpr uint8_t kSustainRelease = 0x80;  // sustain level (high nibble), release rate
constexpr uint8_t kWaveform = 0xE0;        // waveform select (0xE0 to 0xF5)
constexpr uint8_t kLastWaveform = 0xF5;
// Channel banks: the bank plus the channel, 0 to 8.
constexpr uint8_t kFrequency = 0xA0;   // F-number, low 8 bits
constexpr uint8_t kKeyOnBlock = 0xB0;  // key on (bit 5), block (bits 4-2), F-number bits 9-8
constexpr uint8_t kFeedback = 0xC0;    // feedback, connection
constexpr uint8_t kKeyOn = 0x20;       // the key-on bit of kKeyOnBlock

// Whether an address names a register of the chip (writes to the others change nothing).
constexpr bool register_exists(int reg) {
  switch (reg & 0xE0) {
    case kCharacter:
    case kLevel:
    case kAttackDecay:
    case kSustainRelease:
    case kWaveform: {
      const int op = reg & 0x1F;  // operators 0-5, 8-13, 16-21
      return op <= 0x15 && (op & 7) < 6;
    }
    case kFrequency:  // the frequency and key-on banks of channels 0-8, and the rhythm register
      return reg == kRhythm || (reg & 0x0F) <= 8;
    case kFeedback:  // feedback and connection of channels 0-8
      return reg <= kFeedback + 8;
    default:
      return reg == kTestRegister || reg == kTimer1 || reg == kTimer2 || reg == kTimerControl || reg == kNoteSelect;
  }
}

// How many addresses name a register.
constexpr int register_count() {
  int n = 0;
  for (int reg = 0; reg < 256; ++reg) n += register_exists(reg) ? 1 : 0;
  return n;
}

struct RegisterWrite {
  uint8_t reg;
  uint8_t val;
};

// The platform's set-up of the chip before the program's first write: waveform selection enabled,
// or, with --waveforms off, the bit left clear as a reset chip holds it. Every output starts here:
// the audio engine writes it always, the captures only when it changes the reset chip.
constexpr RegisterWrite setup_write(bool waveforms) {
  return {kTestRegister, waveforms ? kWaveformEnable : uint8_t{0}};
}

}  // namespace opl2

// The emulator cores, AdPlug's: Nuked OPL3 (the default), DOSBox's "Woody", MAME's fmopl and Ken Silverman's.
enum class OplCore { nuked, woody, mame, ken };

// The cores by name, the default first.
struct OplCoreName {
  OplCore core;
  const char* name;
};
constexpr OplCoreName kOplCores[] = {
    {OplCore::nuked, "nuked"}, {OplCore::woody, "woody"}, {OplCore::mame, "mame"}, {OplCore::ken, "ken"}};

// "nuked", "woody", "mame" or "ken"; false for any other name.
inline bool opl_core_from_name(const std::string& name, OplCore& core) {
  for (const OplCoreName& c : kOplCores) {
    if (name == c.name) {
      core = c.core;
      return true;
    }
  }
  return false;
}

inline const char* opl_core_name(OplCore core) {
  for (const OplCoreName& c : kOplCores)
    if (c.core == core) return c.name;
  return kOplCores[0].name;
}

// Every core's name, in the order of kOplCores.
inline std::vector<std::string> opl_core_names() {
  std::vector<std::string> names;
  for (const OplCoreName& c : kOplCores) names.emplace_back(c.name);
  return names;
}

}  // namespace plat
