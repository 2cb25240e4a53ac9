// test_capture: the run's exports: DRO and VGM replayed by AdPlug against the register log, the MP4
// read back by FFmpeg's demuxer, interrupted exports, PNG frames read back by libpng, option checks.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/captures.h"
#include "app/output_checks.h"
#include "app/progress.h"
#include "platform/audio/engine.h"
#include "platform/capture/png.h"
#include "platform/common/rgb.h"
#include "support/adplug_playback.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

using testing_support::read_file;
using testing_support::read_lines;

namespace fs = std::filesystem;

constexpr double kTickSeconds = 65536.0 / 1193182.0;
constexpr double kTail = plat::AudioEngine::kTailSeconds;  // the longest release tail
// The rate the tests assume for runs that pass no --fps; at 35, 180 frames last about 5.14 s.
constexpr int kFps = 35;

// mkdtemp replaces the X's inside the string it is given, so the pattern must be a writable buffer
// that then holds the real name. An empty path is returned when the folder cannot be made.
fs::path make_temp_dir(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + ".XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// The status stays -1 unless the command ended by a normal exit.
struct Outcome {
  int status = -1;
  std::string err;
};

// Runs the player with `args` in `dir`; its standard error is kept, standard output dropped.
Outcome run_player(const fs::path& dir, const std::string& args) {
  // The file for standard error lies in `dir` itself and is deleted once read, because several
  // tests list the folder afterwards and expect only their own files in it.
  const fs::path err = dir / "stderr.txt";
  // The shell starts in `dir`, so relative output names land there. `args` goes in unquoted and is
  // split by the shell; a caller with an unusual name has to bring its own quotes.
  const std::string command =
      "cd '" + dir.string() + "' && '" + FLAMECUBE_BINARY + "' " + args + " >/dev/null 2>'" + err.string() + "'";
  Outcome out;
  const int raw = std::system(command.c_str());
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  out.err = read_file(err);
  fs::remove(err);
  return out;
}

// --- chip captures of a whole run, replayed by AdPlug ---

struct RegWrite {
  double t;
  int reg, val;
};

// The register log: "<ticks since installation> <register> <value>" per write, in hex for the last two.
std::vector<RegWrite> read_opl_log(const fs::path& path) {
  std::vector<RegWrite> out;
  for (const std::string& line : read_lines(path.string())) {
    unsigned long ticks = 0;
    unsigned reg = 0, val = 0;
    // Reading stops at the first line that does not hold three values. A damaged log thus yields a
    // shorter list, which check() notices when it compares the number of writes.
    if (std::sscanf(line.c_str(), "%lu %x %x", &ticks, &reg, &val) != 3) break;
    // Ticks become seconds here: a write logged at tick 4 is expected at about 0.22 s.
    out.push_back({static_cast<double>(ticks) * kTickSeconds, static_cast<int>(reg), static_cast<int>(val)});
  }
  return out;
}

// One variant of the recorded run: `args` is appended to the common command line, and `waveforms`
// says whether the capture must begin with the write to register 1.
struct ChipRun {
  const char* name;
  const char* args;
  bool waveforms;
};

// googletest finds this function through the argument's type and prints the name in messages
// instead of the struct's raw bytes.
void PrintTo(const ChipRun& r, std::ostream* os) { *os << r.name; }

class ChipCaptureOfRun : public ::testing::TestWithParam<ChipRun> {
 protected:
  void SetUp() override { dir_ = make_temp_dir("capture"); }
  void TearDown() override { fs::remove_all(dir_); }

  // What a capture must replay: the platform's set-up, then exactly the logged stream.
  std::vector<RegWrite> expected() const {
    std::vector<RegWrite> want;
    // This write is not in the register log, so it is put in front at time 0. With waveforms off a
    // capture must not hold it, and one write too many would fail the size comparison in check().
    if (GetParam().waveforms) want.push_back({0.0, 0x01, 0x20});
    for (const RegWrite& w : read_opl_log(dir_ / "run.log")) want.push_back(w);
    return want;
  }

  // Compares a capture with the log write by write. The times are absolute, counted from the
  // start, so a rounding error that grew from one write to the next would leave the tolerance even
  // if each single gap looked right.
  void check(const char* file, double tolerance) {
    const std::vector<RegWrite> want = expected();
    // Guards against a run that logged next to nothing, for which the loop below would pass with
    // hardly a comparison.
    ASSERT_GT(want.size(), 100u);
    const testing_support::Playback p = testing_support::play_capture((dir_ / file).string());
    ASSERT_TRUE(p.loaded) << file;
    // Equal sizes are required first, since the loop uses the same index in both lists.
    ASSERT_EQ(p.writes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(p.writes[i].reg, want[i].reg) << "write " << i;
      ASSERT_EQ(p.writes[i].val, want[i].val) << "write " << i;
      ASSERT_NEAR(p.writes[i].t, want[i].t, tolerance) << "write " << i;
    }
    // The release tail: the longest the audio's may run, after the voices are released.
    EXPECT_NEAR(p.end, want.back().t + kTail, tolerance);
  }

  // One run writes both captures and the log, so all three describe the same stream; check() needs
  // these files and has to come after.
  void record() {
    const Outcome r = run_player(
        dir_, std::string("--headless --seed 1 --dro run.dro --vgm run.vgm --opl-log run.log ") + GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  fs::path dir_;
};

TEST_P(ChipCaptureOfRun, DroReplaysTheLoggedWritesWithinAMillisecond) {
  record();
  // DRO delays count whole milliseconds, so a write can be off by up to one such unit.
  check("run.dro", 0.001);
}

TEST_P(ChipCaptureOfRun, VgmReplaysTheLoggedWritesWithinASample) {
  record();
  // VGM waits count samples at 44100 Hz, which allows a much tighter bound of about 23
  // microseconds.
  check("run.vgm", 1.0 / 44100);
}

// The second run leaves out both the scenes and the register 1 write. The names become part of the
// test names, where googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Runs, ChipCaptureOfRun,
                         ::testing::Values(ChipRun{"whole", "", true},
                                           ChipRun{"credits_only_no_waveforms", "--scene none --waveforms off", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the video, read back by libavformat ---

struct StreamFacts {
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0, format = -1, sample_rate = 0;
  int64_t packets = 0;
  double duration = 0.0;
};

// If `opened` is false, the other fields still hold their defaults and say nothing about the file.
struct VideoFacts {
  bool opened = false;
  int streams = 0;
  StreamFacts video, audio;
  // The last picture's chroma (Cr) plane and its size, decoded by FFmpeg's H.264 decoder.
  std::vector<uint8_t> last_cr;
  int cr_width = 0, cr_height = 0;
};

// Each call overwrites the plane kept before, so after the whole stream is decoded the last
// picture remains.
void keep_cr(const AVFrame* f, VideoFacts& out) {
  // `sub` is used as a shift, and adding it first rounds odd sizes up: a width of 1600 gives 800,
  // and 161 would give 81. Any format other than 4:2:0 is taken to have full-size chroma.
  const int sub = f->format == AV_PIX_FMT_YUV420P ? 1 : 0;  // 4:2:0 halves the chroma both ways
  out.cr_width = (f->width + sub) >> sub;
  out.cr_height = (f->height + sub) >> sub;
  out.last_cr.resize(static_cast<std::size_t>(out.cr_width) * out.cr_height);
  // Copied row by row because FFmpeg may pad its rows, so that `linesize` is larger than the
  // visible width; the copy is packed without gaps.
  for (int y = 0; y < out.cr_height; ++y)
    std::copy_n(f->data[2] + static_cast<std::ptrdiff_t>(y) * f->linesize[2], out.cr_width,
                out.last_cr.begin() + static_cast<std::ptrdiff_t>(y) * out.cr_width);
}

// Reads the stream parameters first, then walks through all packets, counting them per stream and
// decoding the video ones to get at the last picture.
VideoFacts probe(const fs::path& path) {
  VideoFacts out;
  AVFormatContext* fmt = nullptr;
  // Through the file protocol, so that a colon in the name is only a colon.
  if (avformat_open_input(&fmt, ("file:" + path.string()).c_str(), nullptr, nullptr) < 0) return out;
  // Looks ahead into the packets to fill in parameters the header may lack. Packets read this way
  // are buffered and still come out of av_read_frame, so the counts below stay complete.
  avformat_find_stream_info(fmt, nullptr);
  out.opened = true;
  out.streams = static_cast<int>(fmt->nb_streams);
  int video_index = -1;
  AVCodecContext* decoder = nullptr;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* s = fmt->streams[i];
    const bool is_video = s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // Whatever is not video is booked as audio, so the two records are only unambiguous for a file
    // with one stream of each kind.
    StreamFacts& f = is_video ? out.video : out.audio;
    f.codec = s->codecpar->codec_id;
    f.width = s->codecpar->width;
    f.height = s->codecpar->height;
    f.format = s->codecpar->format;
    f.sample_rate = s->codecpar->sample_rate;
    // The duration is stored in units of the stream's time base; with a base of 1/44100, for
    // example, 44100 units make one second.
    f.duration = static_cast<double>(s->duration) * av_q2d(s->time_base);
    if (is_video) {
      video_index = static_cast<int>(i);
      decoder = avcodec_alloc_context3(avcodec_find_decoder(s->codecpar->codec_id));
      avcodec_parameters_to_context(decoder, s->codecpar);
      avcodec_open2(decoder, nullptr, nullptr);
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // A packet may yield no picture or several, as the decoder holds pictures back to put them in
  // display order. Hence the loop until it has nothing more to give.
  const auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) keep_cr(frame, out);
  };
  while (av_read_frame(fmt, packet) >= 0) {
    const bool is_video = packet->stream_index == video_index;
    // The increment applies to the `packets` counter of whichever record the condition selects.
    ++(is_video ? out.video : out.audio).packets;
    if (is_video && decoder != nullptr && avcodec_send_packet(decoder, packet) == 0) drain();
    av_packet_unref(packet);
  }
  // An empty packet tells the decoder that the stream is over, and it hands out the pictures it
  // still holds. Without this step, `last_cr` could come from a picture before the last.
  if (decoder != nullptr && avcodec_send_packet(decoder, nullptr) == 0) drain();
  // Everything in `out` is a copy by now, so nothing returned points into the memory released
  // here.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&fmt);
  return out;
}

// The object scene cut short by Escape from its first frame: its last 180 frames, then the
// credits; the final wait ends at once (Escape is still down) and the release tail follows.
class ShortExport : public ::testing::Test {
 protected:
  static constexpr int kPresented = 180;
  // The export runs once for the whole suite, and the tests only read its results. They are static
  // because googletest builds a new fixture object for each test. The order matters: the folder,
  // then the run, then the probe of the file it wrote.
  static void SetUpTestSuite() {
    dir_ = new fs::path(make_temp_dir("video"));
    fs::create_directory(*dir_ / "frames");
    outcome_ = new Outcome(run_player(*dir_,
                                      "--headless --seed 1 --scene object --scancode object:0:1 --video run.mp4 "
                                      "--png-dir frames --png-scale 2 --frame-log run.framelog"));
    facts_ = new VideoFacts(probe(*dir_ / "run.mp4"));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    delete outcome_;
    delete facts_;
  }
  static fs::path* dir_;
  static Outcome* outcome_;
  static VideoFacts* facts_;
};

fs::path* ShortExport::dir_ = nullptr;
Outcome* ShortExport::outcome_ = nullptr;
VideoFacts* ShortExport::facts_ = nullptr;

TEST_F(ShortExport, IsH264AndAacAtTheDefaultSize) {
  ASSERT_EQ(outcome_->status, 0) << outcome_->err;
  ASSERT_TRUE(facts_->opened);
  EXPECT_EQ(facts_->streams, 2);
  EXPECT_EQ(facts_->video.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(facts_->video.width, 1600);
  EXPECT_EQ(facts_->video.height, 1200);
  EXPECT_EQ(facts_->video.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(facts_->audio.codec, AV_CODEC_ID_AAC);
  EXPECT_EQ(facts_->audio.sample_rate, 44100);
  // Not on a terminal: one summary line.
  EXPECT_EQ(outcome_->err.find('\r'), std::string::npos);
  EXPECT_NE(outcome_->err.find("wrote run.mp4"), std::string::npos) << outcome_->err;
  // Only the folder itself is searched, not the `frames` folder below it.
  EXPECT_EQ(std::count_if(fs::directory_iterator(*dir_), fs::directory_iterator(),
                          [](const fs::directory_entry& e) { return e.path().extension() == ".part"; }),
            0);
}

TEST_F(ShortExport, HoldsEveryPresentedFrameThenTheCreditsUntilTheTailEnds) {
  ASSERT_TRUE(facts_->opened);
  const double frame = 1.0 / kFps;
  const VideoFacts& f = *facts_;
  // One packet holds one picture, so at a constant rate the duration must be the packet count
  // divided by 35.
  EXPECT_NEAR(f.video.duration, static_cast<double>(f.video.packets) / kFps, 1e-6);
  // Sound and picture end together, to within one frame.
  EXPECT_LE(std::fabs(f.video.duration - f.audio.duration), frame);
  // The audio runs from the start past the last presented frame, through at most the longest tail.
  const double presented = static_cast<double>(kPresented) / kFps;
  // 180 frames at 35 a second are about 5.14 s, so the sound must last beyond about 5.64 s. The
  // upper limit adds at most one tick, the longest tail and one frame to the 5.14 s.
  EXPECT_GT(f.audio.duration, presented + 0.5);
  EXPECT_LE(f.audio.duration, presented + kTickSeconds + kTail + frame);
  EXPECT_GT(f.video.packets, kPresented);
  // The last frame is the text screen: red credits on the first text row, black from row 6 on.
  ASSERT_EQ(f.cr_width, 800);
  const auto red_in_rows = [&](int first, int last) {
    int n = 0;
    for (int y = first * 48 / 2; y < last * 48 / 2; ++y)
      for (int x = 0; x < f.cr_width; ++x) n += f.last_cr[static_cast<std::size_t>(y) * f.cr_width + x] > 170;
    return n;
  };
  EXPECT_GT(red_in_rows(0, 1), 500);
  EXPECT_EQ(red_in_rows(6, 25), 0);
}

TEST_F(ShortExport, PngDirHoldsEachPresentedFrameByScene) {
  ASSERT_EQ(outcome_->status, 0) << outcome_->err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(*dir_ / "frames")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // The video goes on through the credits, but the folder and the frame log below count only the
  // 180 frames of the scene.
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kPresented));
  EXPECT_EQ(names.front(), "object-0000.png");
  // Numbers start at 0 and are padded to four digits, which makes the sorted names follow the
  // order of the frames.
  EXPECT_EQ(names.back(), "object-0179.png");
  const std::string log = read_file(*dir_ / "run.framelog");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kPresented);
}

TEST(VideoSize, OtherSizesRatesAndChroma) {
  struct Case {
    const char* args;
    int fps, width, height, format, cr_width, cr_height;
  };
  const Case cases[] = {
      {"--fps 25 --video-size 640x480", 25, 640, 480, AV_PIX_FMT_YUV420P, 320, 240},
      {"--video-chroma 444", 35, 1600, 1200, AV_PIX_FMT_YUV444P, 1600, 1200},  // Cr at every pixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const fs::path dir = make_temp_dir("video");
    const Outcome r = run_player(dir, std::string("--headless --scene none --video out.mp4 ") + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const VideoFacts f = probe(dir / "out.mp4");
    // The facts are in memory by now, so the folder can go before an assertion that may end the
    // test.
    fs::remove_all(dir);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(f.video.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(f.video.width, c.width);
    EXPECT_EQ(f.video.height, c.height);
    EXPECT_EQ(f.video.format, c.format);
    EXPECT_EQ(f.cr_width, c.cr_width);
    EXPECT_EQ(f.cr_height, c.cr_height);
    EXPECT_NEAR(f.video.duration, static_cast<double>(f.video.packets) / c.fps, 1e-6);
    EXPECT_LE(std::fabs(f.video.duration - f.audio.duration), 1.0 / c.fps);
  }
}

// The encoder's bounded threads and look-ahead keep the export's memory to what --help says; the
// largest frames at 4:4:4 are the worst case. The picture scene's first 40 frames, then its end
// (Escape), fill the encoder's pipeline.
TEST(VideoMemory, StaysUnderItsBoundAtTheDefaultSizeAndTheLargest) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines this macro, while Clang answers through __has_feature. The latter is asked in a
  // nested condition because a preprocessor that does not know it could not parse the call.
  GTEST_SKIP() << "AddressSanitizer's own memory would be counted";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "AddressSanitizer's own memory would be counted";
#endif
#endif
  struct Case {
    std::vector<std::string> size;
    long limit_mb;
  };
  // An empty list adds no options and so measures the defaults. Limits are in units of 1024 KB.
  const Case cases[] = {
      {{}, 300},
      {{"--video-size", "3840x2400", "--video-chroma", "444"}, 2048},
  };
  for (const Case& c : cases) {
    const std::string dir = testing_support::fresh_folder("video_memory");
    testing_support::ChildRequest request;
    request.args = {"--headless", "--scene", "picture", "--scancode", "picture:40:1", "--video", dir + "/out.mp4"};
    request.args.insert(request.args.end(), c.size.begin(), c.size.end());
    const testing_support::ChildResult r = testing_support::run_child(request);
    fs::remove_all(dir);
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    // The division rounds down: a peak of 307199 KB counts as 299 and passes the limit of 300, and
    // 307200 KB fails it.
    EXPECT_LT(r.peak_kb / 1024, c.limit_mb) << (c.size.empty() ? "the default size" : c.size[1]);
  }
}

// FFmpeg reads text before a colon as a protocol, so a name such as "http:x.mp4" would be opened
// as an address if it were passed on unchanged.
TEST(VideoNames, AreLocalFileNamesWhateverTheyHold) {
  for (const char* name : {"a:b.mp4", "demo-12:30.mp4", "file:c.mp4", "http:x.mp4"}) {
    SCOPED_TRACE(name);
    const fs::path dir = make_temp_dir("video");
    const Outcome r =
        run_player(dir, std::string("--headless --scene none --video-size 160x120 --video '") + name + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Comparing the whole listing shows both that the name was kept to the letter and that no
    // temporary file stayed beside it.
    EXPECT_EQ(names, std::vector<std::string>{name});
    EXPECT_EQ(probe(dir / name).streams, 2);
    fs::remove_all(dir);
  }
}

// --- interrupted exports ---

TEST(InterruptedExport, LeavesNoFileUnderTheRequestedName) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path dir = make_temp_dir("video");
    const fs::path video = dir / "cut.mp4";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child's output is discarded, as progress and messages would otherwise mix with the
      // test's own.
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      execl(FLAMECUBE_BINARY, FLAMECUBE_BINARY, "--headless", "--video", video.c_str(), "--dro",
            (dir / "cut.dro").c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves without running the exit handlers copied from
      // the test process, and 127 cannot be mistaken for one of the statuses expected below.
      _exit(127);
    }
    // Well into the export, by its own progress: the video's temporary file holds 200 KB.
    const auto ended = [pid] { return ::kill(pid, 0) != 0; };  // not reaped before waitpid below
    // The signal must arrive while the export is writing; sent too early, it would leave nothing
    // to clean up, and the checks below would show little.
    EXPECT_TRUE(testing_support::wait_for_bytes(dir.string(), ".cut.mp4.", 200000, ended, std::chrono::seconds(60)));
    kill(pid, signal);
    int raw = 0;
    waitpid(pid, &raw, 0);
    // A process killed by the signal itself would not count as exited. The player has to catch it,
    // tidy up and then exit with 128 plus the number: 130 for SIGINT, 143 for SIGTERM, 129 for
    // SIGHUP.
    EXPECT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 128 + signal);
    EXPECT_FALSE(fs::exists(video));
    EXPECT_FALSE(fs::exists(dir / "cut.dro"));
    // Names with a leading dot count here too, so a leftover temporary file would be found.
    EXPECT_TRUE(fs::is_empty(dir)) << "temporary files left behind";
    fs::remove_all(dir);
  }
}

// --- refusals before any work ---

TEST(CaptureOptions, BadOutputsAreRefusedAtOnceWithOneLine) {
  const fs::path dir = make_temp_dir("capture");
  // A plain file used as a folder provokes "Not a directory", and a folder with a valid video
  // extension provokes "Is a directory".
  std::ofstream(dir / "plain.txt") << "x";
  fs::create_directory(dir / "folder.mp4");
  struct Case {
    const char* args;
    const char* message;
  };
  // Each entry is appended to a command that already has `--frame-log run.log`. The case with its
  // own --frame-log therefore expects the later value to count, and the --export-song case
  // conflicts with the one already given.
  const Case cases[] = {
      {"--dro missing/x.dro", "cannot create missing/x.dro: No such file or directory"},
      {"--vgm missing/x.vgm", "cannot create missing/x.vgm: No such file or directory"},
      {"--video missing/x.mp4", "cannot create missing/x.mp4: No such file or directory"},
      {"--wav missing/x.wav", "cannot create missing/x.wav: No such file or directory"},
      {"--frame-log plain.txt/x.log", "cannot create plain.txt/x.log: Not a directory"},
      {"--video folder.mp4", "cannot write folder.mp4: Is a directory"},
      {"--opl-log folder.mp4", "cannot write folder.mp4: Is a directory"},
      {"--dro x.imf", "unknown extension for --dro: x.imf (expected .dro)"},
      {"--vgm x.vgz", "unknown extension for --vgm: x.vgz (expected .vgm)"},
      {"--video x.avi", "unknown extension for --video: x.avi (expected .mp4 or .mkv)"},
      {"--video x", "unknown extension for --video: x (expected .mp4 or .mkv)"},
      {"--video .mp4", "no file name before the extension for --video: .mp4"},
      {"--video .mkv", "no file name before the extension for --video: .mkv"},
      {"--video missing/x.mkv", "cannot create missing/x.mkv: No such file or directory"},
      {"--video-size 640x480 --video x.mkv",
       "--video-size and --video-chroma are for MP4 video; x.mkv is always 640x400 RGB"},
      {"--video-chroma 444 --video x.mkv",
       "--video-size and --video-chroma are for MP4 video; x.mkv is always 640x400 RGB"},
      {"--wav x.mp3", "unknown extension for --wav: x.mp3 (expected .wav)"},
      {"--png-dir missing/frames", "cannot write PNG frames into missing/frames: No such file or directory"},
      {"--png-dir plain.txt/frames", "cannot write PNG frames into plain.txt/frames: Not a directory"},
      {"--png-dir plain.txt", "cannot write PNG frames into plain.txt: Not a directory"},
      {"--export-song s.sng", "--export-song writes the song and exits; it cannot be combined with --frame-log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // With a frame log beside it: refused before the first frame, nothing is created.
    const Outcome r = run_player(dir, std::string("--headless --frame-log run.log ") + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("flamecube: ") + c.message + "\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // The folder must look the same after every case, which also keeps one case from affecting the
    // next.
    EXPECT_EQ(left, (std::vector<std::string>{"folder.mp4", "plain.txt"}));
  }
  fs::remove_all(dir);
}

TEST(CaptureOptions, AFolderTheUserCannotWriteIsRefusedAtOnce) {
  // Root may write regardless of permission bits, so the refusal can only be provoked by running
  // the player as somebody else.
  const auto user = testing_support::second_user();
  if (!user) GTEST_SKIP() << "needs root, to run as a user who cannot write the folder (nobody)";
  const std::string dir = testing_support::fresh_folder("unwritable");
  ::chmod(dir.c_str(), 0755);  // root's: others may look, not write
  // Checked as that user beforehand: if the program or the folder were out of reach, the run would
  // fail for a reason that has nothing to do with writing.
  if (!testing_support::as_user(
          *user, [&dir] { return ::access(FLAMECUBE_BINARY, X_OK) == 0 && ::access(dir.c_str(), X_OK) == 0; }))
    GTEST_SKIP() << "the second user (nobody) cannot run the program or reach " << dir;
  testing_support::ChildRequest request;
  request.args = {"--headless", "--video", dir + "/run.mp4", "--wav", dir + "/run.wav"};
  request.user = user;
  const testing_support::ChildResult r = testing_support::run_child(request);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 2);
  // The line names the WAV although --video comes first on the command line, and only one of the
  // two outputs is reported.
  EXPECT_EQ(r.err, "flamecube: cannot create " + dir + "/run.wav: Permission denied\n");
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

TEST(CaptureOptions, NoDisplayFallsBackToAVideoOnlyWhenNothingElseIsAsked) {
  app::Options bare;
  EXPECT_TRUE(app::fall_back_to_video(bare));
  EXPECT_EQ(bare.video, "flamecube.mp4");
  EXPECT_TRUE(bare.headless);
  // Each output option is set alone through a pointer to its member. Any one of them must prevent
  // the fallback, while headless is switched on either way.
  for (std::string app::Options::*field :
       {&app::Options::video, &app::Options::wav, &app::Options::dro, &app::Options::vgm, &app::Options::png_dir,
        &app::Options::opl_log, &app::Options::frame_log}) {
    app::Options o;
    o.*field = "asked";
    EXPECT_FALSE(app::fall_back_to_video(o));
    EXPECT_TRUE(o.headless);
    // A requested video keeps its name, and for the other outputs none is filled in.
    EXPECT_EQ(o.video, field == &app::Options::video ? "asked" : "");
  }
}

// --- the run's length for the progress bar ---

TEST(RunEstimate, TheWaitEndsAtTheNextStartOfEitherHalfOfTheSong) {
  struct Case {
    uint64_t installed, wait_start, end;
  };
  // Step k sounds 4 * (k + 1) ticks after installation, so the halves start at 4, 516, 1028, 1540
  // and so on. In the last case the wait begins 1381 - 163 = 1218 ticks after installation; the
  // next start is 1540, and 163 + 1540 = 1703.
  const Case cases[] = {
      {0, 0, 4},                           // step 0 sounds on the fourth tick
      {10, 14, 14},                        // the position reads 2 already
      {10, 17, 17},                        // and still does, up to the next step
      {10, 18, 10 + 516},                  // then step 128
      {0, 516, 516},      {0, 520, 1028},  // after step 128, the song's start again
      {163, 1381, 1703},                   // the whole run at 35 frames a second
  };
  for (const Case& c : cases) EXPECT_EQ(app::wait_end_tick(c.installed, c.wait_start), c.end) << c.wait_start;
}

TEST(RunEstimate, AFreshRunIsTheScenesTheWaitAndTheTail) {
  const plat::Timer timer;
  plat::Keyboard keyboard;
  const plat::RunState run(keyboard);
  app::Options o;
  // Picture and object scenes at 35 frames a second, the wait to tick 1703, the longest tail.
  EXPECT_NEAR(app::estimate_run_seconds(timer, run, o, kFps, 0.0), 1703 * kTickSeconds + kTail, 1e-9);
  // Without scenes the wait begins at tick 0 and ends at tick 4, as in the first case of the table
  // above: about 0.22 s before the tail.
  o.scene = "none";
  EXPECT_NEAR(app::estimate_run_seconds(timer, run, o, kFps, 0.0), 4 * kTickSeconds + kTail, 1e-9);
}

// --- the PNG writer, read back by libpng ---

struct PngRead {
  // Set last, after the whole file has been read, so a half-read image is never taken for a good
  // one.
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour_type = 0;
  std::vector<png_color> palette;
  png_uint_32 res_x = 0, res_y = 0;
  // Stays -1 when the file has no pHYs chunk, which keeps that case apart from
  // PNG_RESOLUTION_UNKNOWN, whose value is 0.
  int unit = -1;
  std::vector<std::vector<uint8_t>> rows;
};

PngRead read_png(const fs::path& path) {
  PngRead out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On an error libpng jumps back to this point with a value other than 0; the block is then
  // skipped and control goes to the clean-up with `ok` still false.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette and the rows belong to libpng's structures, so both are copied before those are
    // destroyed.
    if (png_get_PLTE(png, info, &palette, &entries) != 0) out.palette.assign(palette, palette + entries);
    png_get_pHYs(png, info, &out.res_x, &out.res_y, &out.unit);
    png_bytepp rows = png_get_rows(png, info);
    // Taking `width` bytes from a row fits 8-bit palette images, where each pixel is a single
    // byte.
    for (png_uint_32 y = 0; y < out.height; ++y) out.rows.emplace_back(rows[y], rows[y] + out.width);
    out.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

TEST(IndexedPng, PaletteShapeSizeAndScaledPixels) {
  const fs::path dir = make_temp_dir("png");
  plat::Video video;
  video.set_mode(plat::kModeGraphics);
  // The term i / 320 makes the rows differ. Without it each row would start 2240, that is 192
  // modulo 256, further on, and the pattern would repeat every 4 rows, hiding a mix-up between
  // them.
  for (int i = 0; i < 64000; ++i) video.memory()[i] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
  // Port 0x3C8 selects the first palette entry, and 0x3C9 then takes red, green and blue in turn
  // and moves on by itself: 768 writes fill 256 entries. Each value is kept to the 6 bits a VGA
  // palette holds.
  video.port_write(0x3C8, 0);
  for (int i = 0; i < 768; ++i) video.port_write(0x3C9, static_cast<uint8_t>((i * 5) & 0x3F));
  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const fs::path path = dir / ("s" + std::to_string(scale) + ".png");
    std::string error;
    ASSERT_TRUE(plat::write_indexed_png(path.string(), video, scale, error)) << error;
    const PngRead p = read_png(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, 320u * scale);
    EXPECT_EQ(p.height, 200u * scale);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.colour_type, PNG_COLOR_TYPE_PALETTE);
    // Six pixels across are as long as five down, so 320x200 is shown as 320/6 to 200/5, which is
    // 4:3. The ratio stays the same at every scale.
    EXPECT_EQ(p.res_x, 6u);
    EXPECT_EQ(p.res_y, 5u);
    EXPECT_EQ(p.unit, PNG_RESOLUTION_UNKNOWN);
    ASSERT_EQ(p.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      const uint8_t* dac = &video.palette()[static_cast<std::size_t>(3 * i)];
      EXPECT_EQ(p.palette[i].red, plat::expand6(dac[0]));
      EXPECT_EQ(p.palette[i].green, plat::expand6(dac[1]));
      EXPECT_EQ(p.palette[i].blue, plat::expand6(dac[2]));
    }
    // Mismatches are counted and checked once, as the larger image has 576000 pixels. At scale 3,
    // pixel (4, 5) must repeat source pixel (1, 1), which is byte 321.
    int wrong = 0;
    for (png_uint_32 y = 0; y < p.height; ++y)
      for (png_uint_32 x = 0; x < p.width; ++x) wrong += p.rows[y][x] != video.memory()[(y / scale) * 320 + x / scale];
    EXPECT_EQ(wrong, 0);
  }
  // One file for each of the two scales, and nothing else left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  fs::remove_all(dir);
}

TEST(IndexedPng, UnwritableFolderFailsWithOneLineAndNoFile) {
  plat::Video video;
  std::string error;
  EXPECT_FALSE(plat::write_indexed_png("/nonexistent-folder/x.png", video, 1, error));
  EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
  // The message carries no line break of its own, so it can be placed inside a longer line.
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

}  // namespace
