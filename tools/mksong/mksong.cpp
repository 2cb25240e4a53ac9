// mksong: compiles the text source of the built-in song (sounding pitches) into the 3619-byte song file.
//
// Usage: mksong IN.txt OUT.sng
//
// The source holds seven "voice" lines and then 256 step lines. A voice line gives the envelope,
// the waveform, the octave byte stored beside every "...", and the compass the voice sounds in:
//
//   voice N  attack decay sustain release  wave  rest  lowest highest
//
// A step line is the step number and one cell per voice: a note name (letter, '-', '#' or 'b',
// octave digit; A-4 = 440 Hz) or "..." for no new note. Note names are the pitches heard with the
// chip's waveform selection on: waveforms 2 and 3 repeat twice per cycle, so a voice using them
// sounds an octave above its block, and the compiler writes such a note one octave lower. A note
// outside the voice's compass, or a compass outside the voice's blocks, is an error. Text after
// ';' is a comment. The result is checked against the shape the demo's song must have; on any
// fault one line goes to stderr, the exit status is 1 and OUT is left untouched (the file is
// written to OUT.tmp, then renamed).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kVoices = 7;
constexpr int kSteps = 256;
constexpr int kHalf = 128;
constexpr std::uint8_t kNoNote = 12;
constexpr int kBlocks = 8;
constexpr std::size_t kHeaderSize = 5 * kVoices;
constexpr std::size_t kFileSize = kHeaderSize + std::size_t{kSteps} * kVoices * 2;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what) { throw Failure(what); }

// ---- pitches -------------------------------------------------------------

// A pitch in semitones above C-0. The chip's block b runs from C#b up to the C above it: note
// index 0 is C#, index 11 is C, so semitone s of a block's written pitch is block s/12, note s%12
// after the shift by one.
using Semitone = int;

std::optional<Semitone> parse_pitch(const std::string& t) {
  static constexpr std::array<int, 7> kLetter{9, 11, 0, 2, 4, 5, 7};  // A to G above C
  if (t.size() != 3 || t[0] < 'A' || t[0] > 'G' || (t[1] != '-' && t[1] != '#' && t[1] != 'b') || t[2] < '0' ||
      t[2] > '9')
    return std::nullopt;
  const int shift = t[1] == '#' ? 1 : t[1] == 'b' ? -1 : 0;
  return 12 * (t[2] - '0') + kLetter[static_cast<std::size_t>(t[0] - 'A')] + shift;
}

std::string pitch_name(Semitone s) {
  static constexpr std::array<const char*, 12> kNames{"C-", "C#", "D-", "Eb", "E-", "F-",
                                                      "F#", "G-", "G#", "A-", "Bb", "B-"};
  return kNames[static_cast<std::size_t>(s % 12)] + std::to_string(s / 12);
}

// Waveforms 2 (|sine|) and 3 (pulsed sine) repeat twice per cycle: they sound an octave higher.
int octaves_above_block(int wave) { return wave >= 2 ? 1 : 0; }

// The block whose written range holds `written`, or -1 below block 0.
int block_of(Semitone written) { return written >= 1 ? (written - 1) / 12 : -1; }

// ---- the song's fixed shape ----------------------------------------------

struct VoiceRule {
  std::array<int, 5> instrument;  // attack, decay, sustain, release, wave
  int notes;                      // sounding notes in the 256 steps
  int dense;                      // may sound on every step below this one...
  int stride;                     // ...and from there on at multiples of this
  unsigned blocks;                // bit b set: block b allowed
};

constexpr std::array<VoiceRule, kVoices> kRules{{
    {{6, 5, 5, 4, 2}, 136, kHalf, 16, 1u << 5},
    {{4, 2, 2, 2, 3}, 20, 0, 8, 1u << 1 | 1u << 2},
    {{4, 2, 2, 2, 0}, 0, 0, 1, 0},
    {{4, 2, 2, 2, 0}, 20, 0, 8, 1u << 0 | 1u << 1},
    {{4, 2, 2, 2, 3}, 20, 0, 8, 1u << 2},
    {{4, 2, 2, 2, 3}, 34, 0, 4, 1u << 4},
    {{12, 5, 12, 12, 1}, 0, 0, 1, 0},
}};

// Steps 0 and 1 as stored: oktav, note for voices 1 to 7.
constexpr std::array<std::uint8_t, 2 * 2 * kVoices> kOpening{
    5, 1, 2, 1, 1, 12, 1, 1, 2, 8, 4, 4, 1, 12, 5, 8, 2, 12, 1, 12, 1, 12, 1, 12, 4, 12, 1, 12,
};

bool allowed_rest(int oktav) { return oktav == 1 || oktav == 2 || oktav == 4 || oktav == 5; }

// ---- the source ----------------------------------------------------------

struct Voice {
  bool declared = false;
  std::array<int, 5> instrument{};          // attack, decay, sustain, release, wave
  int rest = 0;                             // octave byte stored beside "..."; never played
  std::optional<Semitone> lowest, highest;  // the sounding compass; none for a silent voice
};

struct Cell {
  std::uint8_t oktav = 0;
  std::uint8_t note = kNoNote;
};

struct Song {
  std::array<Voice, kVoices> voices{};
  std::vector<std::array<Cell, kVoices>> steps;
};

std::string voice_name(std::size_t v) { return "voice " + std::to_string(v + 1); }

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line.substr(0, line.find(';')));
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

int number(const std::string& t, int lo, int hi, const std::string& what) {
  if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
    fail("bad " + what + " '" + t + "'");
  const int v = std::stoi(t);
  if (v < lo || v > hi) fail(what + " " + t + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

std::optional<Semitone> compass_end(const std::string& t) {
  if (t == "...") return std::nullopt;
  const std::optional<Semitone> s = parse_pitch(t);
  if (!s) fail("bad compass note '" + t + "'");
  return s;
}

// The compass must lie in the voice's blocks once the waveform's octave is taken off.
void check_compass(std::size_t v, const Voice& voice) {
  const VoiceRule& rule = kRules[v];
  if (!voice.lowest || !voice.highest) {
    if (voice.lowest || voice.highest || rule.notes != 0) fail(voice_name(v) + " needs a compass: lowest highest");
    return;
  }
  if (*voice.lowest > *voice.highest) fail(voice_name(v) + ": the compass runs downwards");
  const int shift = 12 * octaves_above_block(voice.instrument[4]);
  for (const Semitone end : {*voice.lowest, *voice.highest}) {
    const int block = block_of(end - shift);
    if (block < 0 || block >= kBlocks || (rule.blocks >> block & 1u) == 0)
      fail(voice_name(v) + ": " + pitch_name(end) + " is outside the voice's blocks");
  }
}

void parse_voice(Song& song, const std::vector<std::string>& t) {
  if (!song.steps.empty()) fail("voice lines must come before the steps");
  if (t.size() != 10) fail("a voice line needs: voice N attack decay sustain release wave rest lowest highest");
  const auto v = static_cast<std::size_t>(number(t[1], 1, kVoices, "voice") - 1);
  Voice& voice = song.voices[v];
  if (voice.declared) fail(voice_name(v) + " is declared twice");
  voice.declared = true;
  voice.instrument = {number(t[2], 0, 15, "attack"), number(t[3], 0, 15, "decay"), number(t[4], 0, 15, "sustain"),
                      number(t[5], 0, 15, "release"), number(t[6], 0, 3, "wave")};
  voice.rest = number(t[7], 0, 7, "rest octave");
  voice.lowest = compass_end(t[8]);
  voice.highest = compass_end(t[9]);
  check_compass(v, voice);
}

// A sounding pitch of voice `v` as the chip's block and note index.
Cell encode_note(std::size_t v, const Voice& voice, const std::string& t) {
  if (t == "...") return {static_cast<std::uint8_t>(voice.rest), kNoNote};
  const std::optional<Semitone> sounding = parse_pitch(t);
  if (!sounding) fail("bad note '" + t + "' (expected e.g. C-5, C#5, Bb5 or ...)");
  if (!voice.lowest) fail(voice_name(v) + " is silent: no note may sound on it");
  if (*sounding < *voice.lowest || *sounding > *voice.highest) {
    std::string line = voice_name(v) + ": " + t + " is outside its compass ";
    line += pitch_name(*voice.lowest);
    line += " to ";
    line += pitch_name(*voice.highest);
    fail(line);
  }
  const Semitone written = *sounding - 12 * octaves_above_block(voice.instrument[4]);
  const int block = block_of(written);
  if (block < 0 || block >= kBlocks || (kRules[v].blocks >> block & 1u) == 0)
    fail(voice_name(v) + ": " + t + " is outside the voice's blocks");
  return {static_cast<std::uint8_t>(block), static_cast<std::uint8_t>((written - 1) % 12)};
}

void parse_step(Song& song, const std::vector<std::string>& t) {
  for (std::size_t v = 0; v < kVoices; ++v)
    if (!song.voices[v].declared) fail(voice_name(v) + " has no voice line before the steps");
  const int expected = static_cast<int>(song.steps.size());
  if (number(t[0], 0, 999, "step number") != expected)
    fail("step " + t[0] + " out of order, expected " + std::to_string(expected));
  if (expected >= kSteps) fail("more than " + std::to_string(kSteps) + " steps");
  if (t.size() != 1 + kVoices) fail("a step line needs the step number and 7 cells");
  std::array<Cell, kVoices> row{};
  for (std::size_t v = 0; v < kVoices; ++v) row[v] = encode_note(v, song.voices[v], t[v + 1]);
  song.steps.push_back(row);
}

Song parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  Song song;
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    const std::vector<std::string> t = tokens(line);
    if (t.empty()) continue;
    try {
      if (t[0] == "voice")
        parse_voice(song, t);
      else
        parse_step(song, t);
    } catch (const Failure& f) {
      fail(path + ":" + std::to_string(line_no) + ": " + f.what());
    }
  }
  if (song.steps.size() != kSteps)
    fail(path + ": " + std::to_string(song.steps.size()) + " steps, expected " + std::to_string(kSteps));
  return song;
}

// ---- encoding and the shape checks ---------------------------------------

std::vector<std::uint8_t> encode(const Song& song) {
  std::vector<std::uint8_t> out;
  out.reserve(kFileSize);
  // The file's header groups: attack, decay, sustain, release, waveform.
  for (std::size_t field = 0; field < 5; ++field)
    for (const Voice& voice : song.voices) out.push_back(static_cast<std::uint8_t>(voice.instrument[field]));
  for (const auto& row : song.steps)
    for (const Cell& c : row) {
      out.push_back(c.oktav);
      out.push_back(c.note);
    }
  return out;
}

void check_header(const Song& song) {
  static constexpr std::array<const char*, 5> kFields{"attack", "decay", "sustain", "release", "wave"};
  for (std::size_t v = 0; v < kVoices; ++v) {
    const std::array<int, 5>& want = kRules[v].instrument;
    if (song.voices[v].instrument == want) continue;
    std::string line = voice_name(v) + ": instrument must be";
    for (std::size_t f = 0; f < want.size(); ++f) line += std::string(" ") + kFields[f] + " " + std::to_string(want[f]);
    fail(line);
  }
}

void check_opening(const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < kOpening.size(); ++i)
    if (bytes[kHeaderSize + i] != kOpening[i])
      fail("step " + std::to_string(i / 14) + " " + voice_name(i % 14 / 2) +
           " differs from the fixed opening of the song");
}

void check_voice(const Song& song, std::size_t v) {
  const VoiceRule& rule = kRules[v];
  int notes = 0;
  for (int s = 0; s < kSteps; ++s) {
    const Cell c = song.steps[static_cast<std::size_t>(s)][v];
    if (c.note == kNoNote) {
      if (!allowed_rest(c.oktav)) fail(voice_name(v) + ": rest octave byte must be 1, 2, 4 or 5");
      continue;
    }
    ++notes;
    if (s >= rule.dense && s % rule.stride != 0)
      fail(voice_name(v) + ": step " + std::to_string(s) + " may not sound a note");
  }
  if (notes != rule.notes)
    fail(voice_name(v) + ": " + std::to_string(notes) + " notes, expected " + std::to_string(rule.notes));
}

// Bass, sub-bass and low chord (voices 2, 4 and 5) always strike together.
void check_together(const Song& song) {
  for (int s = 0; s < kSteps; ++s) {
    const auto& row = song.steps[static_cast<std::size_t>(s)];
    const bool bass = row[1].note != kNoNote;
    if ((row[3].note != kNoNote) != bass || (row[4].note != kNoNote) != bass)
      fail("step " + std::to_string(s) + ": voices 2, 4 and 5 must strike together");
  }
}

void check_shape(const std::string& path, const Song& song, const std::vector<std::uint8_t>& bytes) {
  try {
    check_header(song);
    check_opening(bytes);
    for (std::size_t v = 0; v < kVoices; ++v) check_voice(song, v);
    check_together(song);
  } catch (const Failure& f) {
    fail(path + ": " + f.what());
  }
}

// ---- output --------------------------------------------------------------

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(tmp, ignored);
      fail("cannot write " + tmp);
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    fail("cannot rename " + tmp + " to " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mksong IN.txt OUT.sng\n";
    return 1;
  }
  try {
    const Song song = parse(argv[1]);
    const std::vector<std::uint8_t> bytes = encode(song);
    check_shape(argv[1], song, bytes);
    write_file(argv[2], bytes);
  } catch (const std::exception& e) {
    std::cerr << "mksong: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
