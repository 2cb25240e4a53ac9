// mksong: encodes the text source of the built-in song into the 3619-byte song file.
//
// Usage: mksong IN.txt OUT.sng
//
// The source holds seven "voice" lines (attack decay sustain release wave rest)
// and then 256 step lines: the step number and one cell per voice, a note name
// such as C#5 or Bb1 (sounding pitch, A-4 = 440 Hz) or "..." for no new note.
// Text after ';' is a comment. The result is checked against the shape the
// demo's song must have; on any fault one line goes to stderr, the exit status
// is 1 and OUT is left untouched (the file is written to OUT.tmp, then renamed).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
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
constexpr std::size_t kHeaderSize = 5 * kVoices;
constexpr std::size_t kFileSize = kHeaderSize + std::size_t{kSteps} * kVoices * 2;

struct Instrument {
  int attack = 0, decay = 0, sustain = 0, release = 0, wave = 0;
  int rest = 0;  // octave byte stored beside "..."; never played
};

struct Cell {
  std::uint8_t oktav = 0;
  std::uint8_t note = kNoNote;
};

struct Song {
  std::array<Instrument, kVoices> voice{};
  std::array<bool, kVoices> declared{};
  std::vector<std::array<Cell, kVoices>> steps;
};

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what) { throw Failure(what); }

// ---- parsing -------------------------------------------------------------

std::vector<std::string> tokens(const std::string& line) {
  std::istringstream in(line.substr(0, line.find(';')));
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

int number(const std::string& t, int lo, int hi, const char* what) {
  if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
    fail(std::string("bad ") + what + " '" + t + "'");
  const int v = std::stoi(t);
  if (v < lo || v > hi)
    fail(std::string(what) + " " + t + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return v;
}

// A note name is a letter, an accidental ('-', '#' or 'b') and an octave digit.
// The chip's block b spans C#b up to C(b+1): note index 0 is C#, index 11 the C above.
Cell pitch(const std::string& t) {
  static constexpr std::array<int, 7> kLetter{9, 11, 0, 2, 4, 5, 7};  // A..G in semitones from C
  if (t == "...") return {};
  if (t.size() != 3 || t[0] < 'A' || t[0] > 'G' || (t[1] != '-' && t[1] != '#' && t[1] != 'b') || t[2] < '0' ||
      t[2] > '9')
    fail("bad note '" + t + "' (expected e.g. C-5, C#5, Bb5 or ...)");
  const int shift = t[1] == '#' ? 1 : t[1] == 'b' ? -1 : 0;
  const int index = 12 * (t[2] - '0') + kLetter[static_cast<std::size_t>(t[0] - 'A')] + shift - 1;
  if (index < 0 || index / 12 > 7) fail("note '" + t + "' is outside the chip's range");
  return {static_cast<std::uint8_t>(index / 12), static_cast<std::uint8_t>(index % 12)};
}

void parse_voice(Song& song, const std::vector<std::string>& t) {
  if (!song.steps.empty()) fail("voice lines must come before the steps");
  if (t.size() != 8) fail("a voice line needs: voice N attack decay sustain release wave rest");
  const auto v = static_cast<std::size_t>(number(t[1], 1, kVoices, "voice") - 1);
  if (song.declared[v]) fail("voice " + t[1] + " is declared twice");
  song.declared[v] = true;
  song.voice[v] = {number(t[2], 0, 15, "attack"),  number(t[3], 0, 15, "decay"), number(t[4], 0, 15, "sustain"),
                   number(t[5], 0, 15, "release"), number(t[6], 0, 3, "wave"),   number(t[7], 0, 7, "rest octave")};
}

void parse_step(Song& song, const std::vector<std::string>& t) {
  for (std::size_t v = 0; v < kVoices; ++v)
    if (!song.declared[v]) fail("voice " + std::to_string(v + 1) + " has no voice line before the steps");
  const int expected = static_cast<int>(song.steps.size());
  if (number(t[0], 0, 999, "step number") != expected)
    fail("step " + t[0] + " out of order, expected " + std::to_string(expected));
  if (expected >= kSteps) fail("more than " + std::to_string(kSteps) + " steps");
  if (t.size() != 1 + kVoices) fail("a step line needs the step number and 7 cells");
  std::array<Cell, kVoices> row{};
  for (std::size_t v = 0; v < kVoices; ++v) {
    row[v] = pitch(t[v + 1]);
    if (row[v].note == kNoNote) row[v].oktav = static_cast<std::uint8_t>(song.voice[v].rest);
  }
  song.steps.push_back(row);
}

Song parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot open " + path);
  Song song;
  int line_no = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    const auto t = tokens(line);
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

// ---- encoding ------------------------------------------------------------

std::vector<std::uint8_t> encode(const Song& song) {
  std::vector<std::uint8_t> out;
  out.reserve(kFileSize);
  for (int Instrument::*field :
       {&Instrument::attack, &Instrument::decay, &Instrument::sustain, &Instrument::release, &Instrument::wave})
    for (const Instrument& ins : song.voice) out.push_back(static_cast<std::uint8_t>(ins.*field));
  for (const auto& row : song.steps)
    for (const Cell& c : row) {
      out.push_back(c.oktav);
      out.push_back(c.note);
    }
  return out;
}

// ---- shape of the built-in song ------------------------------------------

struct VoiceRule {
  int instrument[5];  // attack, decay, sustain, release, wave
  int notes;          // sounding notes in the 256 steps
  int dense;          // may sound on every step below this one...
  int stride;         // ...and from there on at multiples of this
  unsigned blocks;    // bit b set: block b allowed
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

std::string voice_name(std::size_t v) { return "voice " + std::to_string(v + 1); }

void check_header(const Song& song) {
  for (std::size_t v = 0; v < kVoices; ++v) {
    const Instrument& i = song.voice[v];
    const int* want = kRules[v].instrument;
    if (i.attack != want[0] || i.decay != want[1] || i.sustain != want[2] || i.release != want[3] || i.wave != want[4])
      fail(voice_name(v) + ": instrument must be attack " + std::to_string(want[0]) + " decay " +
           std::to_string(want[1]) + " sustain " + std::to_string(want[2]) + " release " + std::to_string(want[3]) +
           " wave " + std::to_string(want[4]));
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
      if (c.oktav != 1 && c.oktav != 2 && c.oktav != 4 && c.oktav != 5)
        fail(voice_name(v) + ": rest octave byte must be 1, 2, 4 or 5");
      continue;
    }
    ++notes;
    if (s >= rule.dense && s % rule.stride != 0)
      fail(voice_name(v) + ": step " + std::to_string(s) + " may not sound a note");
    if ((rule.blocks >> c.oktav & 1u) == 0)
      fail(voice_name(v) + ": step " + std::to_string(s) + " leaves the voice's blocks");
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
    const auto bytes = encode(song);
    check_shape(argv[1], song, bytes);
    write_file(argv[2], bytes);
  } catch (const Failure& f) {
    std::cerr << "mksong: " << f.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "mksong: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
