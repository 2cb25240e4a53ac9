// musik2: one note on one voice, and one song step on all seven voices.
#include "../musik2.h"
#include "../wrap16.h"

namespace demo {

namespace {

constexpr uint8_t kNoNote = 12;
constexpr uint8_t kKeyOn = 0x20;
constexpr uint16_t kTrackMask = kTrackBytes - 1;

// F-numbers of the twelve semitones; 8 is close to 440 Hz in block 4.
constexpr uint16_t kFnumber[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};

}  // namespace

void playnote(uint8_t oktav, uint8_t note, uint8_t voice) {
  // 12 is the no-note value; values above it have no pitch and are treated the same way.
  const bool nonot = note >= kNoNote;
  const uint16_t fnumber = nonot ? 0 : kFnumber[note];
  oktav = u8(oktav * 4);
  if (nonot) return;
  endnote(static_cast<int8_t>(voice));
  midiwrite(u8(0xA0 + voice), u8(fnumber));
  midiwrite(u8(0xB0 + voice), u8((fnumber >> 8) + oktav + kKeyOn));
}

void playnotes() {
  // The whole step is read before any note sounds; the new position is published once at the end.
  const uint16_t pos = sngcnt.load(std::memory_order_relaxed);
  uint8_t oktav[kVoices];
  uint8_t note[kVoices];
  for (int i = 0; i < kVoices; ++i) oktav[i] = song[i][pos & kTrackMask];
  for (int i = 0; i < kVoices; ++i) note[i] = song[i][(pos + 1) & kTrackMask];
  uint16_t next = u16(pos + kStepBytes);
  for (int i = 0; i < kVoices; ++i) playnote(oktav[i], note[i], u8(i + 1));
  if (next > kTrackMask) next = u16(next - kTrackBytes);
  sngcnt.store(next, std::memory_order_release);
}

}  // namespace demo
