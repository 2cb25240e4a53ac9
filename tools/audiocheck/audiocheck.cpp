// audiocheck: renders the demo's whole run headless on each emulator core (or reads WAV files) and
// prints what its audio measures: loudness, true peak, DC, clipping, the tail's end, octave bands.
//
// Usage: audiocheck [--core C]... [FILE.wav]...
//
// Without files it renders the run on every core (or on those named), through the same engine and
// output stage as --wav. The tables are Markdown, for docs/audio.md.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/audio/engine.h"
#include "render.h"

namespace {

// One line in each table. The two clipping counts mean something only when rendered is true; for a
// WAV file they stay 0 and are printed as "-".
struct Row {
  std::string name;
  audiocheck::Report report;
  bool rendered = false;
  uint64_t clipped_in_chip = 0;
  uint64_t clipped_here = 0;
};

// Reads a little-endian number of up to 4 bytes, starting from its last byte: 44 AC 00 00 in hex
// gives 0xAC44, which is 44100. The caller must have checked that the bytes are there.
uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// A 16-bit PCM WAV file's samples; false with the reason.
bool read_wav(const std::string& path, std::vector<int16_t>& samples, int& rate, int& channels, std::string& error) {
  // A file that cannot be opened gives no bytes, and so ends as "not a WAV file" below.
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = path + ": not a WAV file";
    return false;
  }
  bool format = false;
  // Walks the chunks, each an id of 4 bytes, a size of 4 and the body. The condition guarantees a
  // whole chunk header at this place.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::size_t size = le(b, at + 4, 4);
    const std::size_t body = at + 8;
    // body is at most b.size() here, so the subtraction cannot wrap, whereas body + size could
    // where size_t has 32 bits.
    if (size > b.size() - body) {
      error = path + ": truncated";
      return false;
    }
    // The size check keeps the reads below, which reach up to byte 16 of the body, inside the
    // chunk.
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      channels = static_cast<int>(le(b, body + 2, 2));
      rate = static_cast<int>(le(b, body + 4, 4));
      format = le(b, body, 2) == 1 && le(b, body + 14, 2) == 16 && channels > 0;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // The format must come before the data, since the samples cannot be interpreted without it.
      if (!format) {
        error = path + ": not 16-bit PCM";
        return false;
      }
      // An odd last byte is dropped: 5 bytes give 2 samples. The channels stay interleaved.
      samples.resize(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(le(b, body + 2 * i, 2));
      return true;
    }
    // Chunks are padded to an even length: one of 5 bytes with its body at 20 is followed by the
    // next at 26.
    at = body + size + (size & 1);
  }
  error = path + ": no audio data";
  return false;
}

// Expects band_db in the order of kBandCentres, since the second table takes its headings from one
// and its cells from the other.
void print_tables(const std::vector<Row>& rows) {
  std::printf(
      "| %-10s | length | loudness | true peak | DC | clipped in the emulator | clipped here | at the limits |"
      " last 50 ms | last sample |\n",
      "core");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    const audiocheck::Report& a = r.report;
    const std::string chip = r.rendered ? std::to_string(r.clipped_in_chip) : "-";
    const std::string here = r.rendered ? std::to_string(r.clipped_here) : "-";
    std::printf("| %-10s | %.2f s | %.1f LUFS | %.1f dBTP | %+.5f | %s | %s | %llu | %.1f dBFS | %.1f dBFS |\n",
                r.name.c_str(), a.seconds, a.integrated_lufs, a.true_peak_dbtp, a.dc, chip.c_str(), here.c_str(),
                static_cast<unsigned long long>(a.at_limits), a.last_50ms_dbfs, a.last_sample_dbfs);
  }
  std::printf("\nEnergy per octave band, dB of the whole:\n\n| %-10s |", "core");
  for (double c : audiocheck::kBandCentres) {
    if (c < 1000)
      std::printf(" %g Hz |", c);
    else
      std::printf(" %g kHz |", c / 1000);
  }
  std::printf("\n|---|");
  for (std::size_t i = 0; i < audiocheck::kBandCentres.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (const Row& r : rows) {
    std::printf("| %-10s |", r.name.c_str());
    for (double db : r.report.band_db) std::printf(" %.1f |", db);
    std::printf("\n");
  }
}

int usage() {
  std::fprintf(stderr, "usage: audiocheck [--core nuked|woody|mame|ken]... [FILE.wav]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<plat::OplCore> cores;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    plat::OplCore core = plat::OplCore::nuked;
    // A "--core" without a name or with an unknown one fails here, and its leading dash then sends
    // it to the usage text.
    if (arg == "--core" && i + 1 < argc && plat::opl_core_from_name(argv[i + 1], core)) {
      cores.push_back(core);
      ++i;
    } else if (!arg.empty() && arg[0] != '-') {
      files.push_back(arg);
    } else {
      return usage();
    }
  }
  // Naming only files renders no core at all; the full set is for a call without arguments.
  if (cores.empty() && files.empty())
    cores = {plat::OplCore::nuked, plat::OplCore::woody, plat::OplCore::mame, plat::OplCore::ken};

  std::vector<Row> rows;
  std::string error;
  for (plat::OplCore core : cores) {
    Row row;
    row.name = plat::opl_core_name(core);
    const audiocheck::Rendered run = audiocheck::render_run(core);
    row.rendered = true;
    row.clipped_in_chip = run.clipped_in_chip;
    row.clipped_here = run.clipped_here;
    // A failure ends the program before any table is printed, so the output is complete or absent.
    if (!audiocheck::measure(run.samples, plat::AudioEngine::kRate, plat::AudioEngine::kChannels, row.report, error)) {
      std::fprintf(stderr, "audiocheck: %s: %s\n", row.name.c_str(), error.c_str());
      return 1;
    }
    rows.push_back(row);
  }
  for (const std::string& path : files) {
    Row row;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    row.name = path.substr(path.find_last_of('/') + 1);
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
    // measure runs only if the file was read; whichever fails leaves its reason in error.
    if (!read_wav(path, samples, rate, channels, error) ||
        !audiocheck::measure(samples, rate, channels, row.report, error)) {
      std::fprintf(stderr, "audiocheck: %s\n", error.c_str());
      return 1;
    }
    rows.push_back(row);
  }
  print_tables(rows);
  return 0;
}
