// musik2: OPL2 register and voice control, song data, note output, timer-driven playback.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "../platform/platform.h"

namespace demo {

constexpr int kVoices = 7;
constexpr int kSongSteps = 256;
constexpr int kTrackBytes = 512;
constexpr int kSongBytes = 3619;
constexpr int kTicksPerStep = 4;               // timer ticks per song step
constexpr int kStepBytes = 2;                  // a step reads an octave byte and a note byte of each track
constexpr int kStepsPerHalf = kSongSteps / 2;  // the final wait ends after the first step of either half

struct Vhead {
  uint8_t sustain, release, attack, decay, wave1;
};

extern Vhead header[kVoices];
extern uint8_t song[kVoices][kTrackBytes];
extern const uint8_t tune[kSongBytes];  // the built-in song

extern uint16_t intcnt;               // the handler's own tick count
extern std::atomic<uint16_t> sngcnt;  // song position, published once per step
extern plat::Handler oldint;          // the vector 8 handler found by playsong

void midiwrite(uint8_t adr, uint8_t data);
void setad(uint8_t attack, uint8_t decay, int16_t voice);
void setsr(uint8_t sustain, uint8_t release, int16_t voice);
void endnote(int8_t voice);
void setvoice(int8_t wave1, int8_t wave2, int8_t voice);

void playnote(uint8_t oktav, uint8_t note, uint8_t voice);
void playnotes();

void makesong();
// Returns false (and leaves the song as it was, after one line on stderr) when the file is
// missing, unreadable or shorter than a song; bytes beyond the first 3619 are not read.
bool loadsong(const char* namn);
// The same from a song file's bytes already in memory (read once, by the caller): false, leaving
// the song as it was, when there are fewer than 3619.
bool loadsong(const uint8_t* bytes, std::size_t size);

void playsong();
void stopsong();
void play();  // the timer handler

// No song, the position at 0 and no handler kept (as the program starts).
void reset_musik2();

}  // namespace demo
