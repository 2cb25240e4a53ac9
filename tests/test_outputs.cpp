// Outputs of the real binary: planted files in a shared folder, devices, FIFOs and pipes, links, one file per output,
// closed standard descriptors, the song read once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/musik2.h"
#include "support/child_process.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::ChildRequest;
using testing_support::ChildResult;
using testing_support::folder_names;
using testing_support::fresh_folder;
using testing_support::read_file;
using testing_support::run_child;
using testing_support::split_lines;

constexpr char kReference[] = FLAMECUBE_SOURCE_DIR "/tests/data/run_seed1234.framelog";
constexpr auto kPatience = std::chrono::seconds(60);

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string describe(const ChildResult& r) {
  std::ostringstream s;
  s << (r.exited ? "exit status " + std::to_string(r.status) : "killed by signal " + std::to_string(r.signal))
    << "\nstderr: " << r.err.substr(0, 2000);
  return s.str();
}

// The recorded run: its frame log is the reference.
std::vector<std::string> recorded_run() { return {"--headless", "--seed", "1234", "--scancode", "wait:1:1"}; }

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

ChildRequest request_in(const std::string& dir, std::vector<std::string> args) {
  ChildRequest request;
  request.args = std::move(args);
  request.cwd = dir;
  return request;
}

struct stat status_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// ---- Temporary files in a folder another user can write to ----

// A folder like /tmp (sticky, writable by all) and, beside it, root's own file that nobody else may touch.
class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    other_ = testing_support::second_user();
    if (!other_) GTEST_SKIP() << "needs root, to plant files as a second user (nobody)";
    base_ = fresh_folder("shared");
    shared_ = base_ + "/tmp";
    secret_ = base_ + "/private/secret";
    fs::create_directories(shared_);
    fs::create_directories(base_ + "/private");
    ::chmod(base_.c_str(), 0755);
    ::chmod(shared_.c_str(), 01777);
    ::chmod((base_ + "/private").c_str(), 0700);
    write_file(secret_, "root only\n");
    ::chmod(secret_.c_str(), 0600);
    ::umask(022);
    const std::string shared = shared_;
    if (!testing_support::as_user(*other_, [&shared] { return ::access(shared.c_str(), W_OK | X_OK) == 0; }))
      GTEST_SKIP() << "the second user (nobody) cannot reach " << shared_ << "; put the test folder where it can";
  }
  void TearDown() override {
    if (!base_.empty()) fs::remove_all(base_);
  }
  // Plants, as the other user, what `work` makes in the shared folder.
  void plant(const std::function<bool()>& work) { ASSERT_TRUE(testing_support::as_user(*other_, work)); }

  std::optional<std::pair<uid_t, gid_t>> other_;
  std::string base_, shared_, secret_;
};

TEST_F(SharedFolder, PlantedTemporaryNamesRedirectNothingAndOwnNothing) {
  const std::string s = shared_ + "/";
  plant([&] {
    // Where a predictable temporary name would have been: links to root's file, and a file of its own.
    return ::symlink(secret_.c_str(), (s + "run.wav.part").c_str()) == 0 &&
           ::symlink(secret_.c_str(), (s + "run.mp4.part").c_str()) == 0 &&
           ::symlink(secret_.c_str(), (s + "run.dro.part").c_str()) == 0 &&
           std::ofstream(s + "run.log.part").write("planted", 7).good() &&
           ::chmod((s + "run.log.part").c_str(), 0666) == 0;
  });
  const ChildResult r = run_child(
      request_in(base_, {"--headless", "--scene", "none", "--wav", s + "run.wav", "--frame-log", s + "run.log",
                         "--video", s + "run.mp4", "--video-size", "160x120", "--dro", s + "run.dro"}));
  ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
  EXPECT_EQ(read_file(secret_), "root only\n");
  for (const char* name : {"run.wav", "run.log", "run.mp4", "run.dro"}) {
    SCOPED_TRACE(name);
    const struct stat st = status_of(s + name);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);  // as a plain open under umask 022 makes it
  }
  // The other user's own files are as it left them.
  EXPECT_TRUE(S_ISLNK(status_of(s + "run.wav.part").st_mode));
  EXPECT_EQ(read_file(s + "run.log.part"), "planted");
  EXPECT_EQ(status_of(s + "run.log.part").st_uid, other_->first);
  EXPECT_EQ(folder_names(shared_), (std::vector<std::string>{"run.dro", "run.dro.part", "run.log", "run.log.part",
                                                             "run.mp4", "run.mp4.part", "run.wav", "run.wav.part"}));
  EXPECT_EQ(r.err.find(".part"), std::string::npos) << r.err;
}

TEST_F(SharedFolder, AnotherUsersLinkOrFileUnderTheOutputsNameIsRefused) {
  const std::string s = shared_ + "/";
  plant([&] {
    return ::symlink(secret_.c_str(), (s + "link.wav").c_str()) == 0 &&
           std::ofstream(s + "theirs.log").write("theirs", 6).good() && ::chmod((s + "theirs.log").c_str(), 0666) == 0;
  });
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--wav", s + "link.wav"}, "refusing to follow "},
      {{"--opl-log", s + "theirs.log"}, "refusing to replace "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ChildResult r = run_child(request_in(base_, with({"--headless", "--scene", "none"}, c.args)));
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 2) << describe(r);
    EXPECT_EQ(r.err.rfind(std::string("flamecube: ") + c.message + c.args[1], 0), 0u) << r.err;
  }
  EXPECT_EQ(read_file(secret_), "root only\n");
  EXPECT_EQ(read_file(s + "theirs.log"), "theirs");
  EXPECT_EQ(folder_names(shared_), (std::vector<std::string>{"link.wav", "theirs.log"}));
}

// ---- Names the program makes up, in a folder another user owns ----

TEST(MadeUpNames, PngFramesInAnotherUsersFolderNeverWriteThroughTheirLink) {
  const auto other = testing_support::second_user();
  if (!other) GTEST_SKIP() << "needs root, to plant a link as a second user (nobody)";
  const std::string base = fresh_folder("made_up");
  const std::string frames = base + "/frames";
  const std::string victim = base + "/victim";
  write_file(victim, "root only\n");
  ::chmod(base.c_str(), 0755);
  fs::create_directories(frames);
  ASSERT_EQ(::chown(frames.c_str(), other->first, other->second), 0);
  const std::string link = frames + "/picture-0000.png";
  ASSERT_TRUE(testing_support::as_user(*other, [&] { return ::symlink(victim.c_str(), link.c_str()) == 0; }));
  const ChildResult r = run_child(
      request_in(base, {"--headless", "--scene", "picture", "--scancode", "picture:1:1", "--png-dir", frames}));
  ASSERT_TRUE(r.exited) << describe(r);
  EXPECT_EQ(r.status, 1) << describe(r);
  EXPECT_EQ(r.err, "flamecube: refusing to write " + link + " through a link\n");
  EXPECT_EQ(read_file(victim), "root only\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(folder_names(frames), std::vector<std::string>{"picture-0000.png"});
  fs::remove_all(base);
}

// ---- Devices, FIFOs, pipes and standard output, written in place ----

// Runs `script` with sh inside a private mount namespace whose /dev is a fresh tmpfs holding
// only full, null and the stdout link, in `dir`, with $B the program; its standard output comes
// back. nullopt when no namespace can be made here.
std::optional<std::string> in_private_dev(const std::string& dir, const std::string& script) {
  if (std::system("unshare -m --propagation private true 2>/dev/null") != 0) return std::nullopt;
  write_file(dir + "/script.sh",
             "set -u\nmount -t tmpfs tmpfs /dev || exit 1\n"
             "mknod -m 666 /dev/full c 1 7 && mknod -m 666 /dev/null c 1 3 && "
             "ln -s /proc/self/fd/1 /dev/stdout || exit 1\ncd '" +
                 dir + "' && B='" + FLAMECUBE_BINARY + "'\n" + script + "\n");
  const std::string command = "unshare -m --propagation private sh '" + dir + "/script.sh'";
  std::FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  ::pclose(p);
  fs::remove(dir + "/script.sh");
  return out;
}

TEST(DevicesAndPipes, DevicesAreWrittenInPlaceAndTheirErrorsReported) {
  const std::string dir = fresh_folder("devices");
  const std::optional<std::string> out = in_private_dev(
      dir,
      "$B --headless --scene none --wav /dev/full >/dev/null 2>full.err; echo wav-full $?; "
      "$B --headless --scene none --frame-log /dev/null --opl-log /dev/null --wav /dev/null >/dev/null 2>&1; "
      "echo null $?; "
      "echo song $($B --export-song /dev/stdout | wc -c); "
      "$B --help >/dev/full 2>help.err; echo help-full $?; "
      "stat -c %F /dev/full /dev/null; echo $(ls -A /dev)");
  if (!out) GTEST_SKIP() << "needs a private mount namespace (unshare -m, as root) for a /dev of its own";
  EXPECT_EQ(split_lines(*out),
            (std::vector<std::string>{"wav-full 1", "null 0", "song 3619", "help-full 1", "character special file",
                                      "character special file", "full null stdout"}));
  EXPECT_EQ(read_file(dir + "/full.err"), "flamecube: cannot write /dev/full: No space left on device\n");
  EXPECT_EQ(read_file(dir + "/help.err"), "flamecube: cannot write standard output: No space left on device\n");
  fs::remove_all(dir);
}

// Reads a FIFO until its writer has been and gone, or the child has ended without ever writing.
std::string read_fifo(const std::string& path, Child& child) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  std::string got;
  if (fd < 0) return got;
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  bool writer_seen = false;
  while (std::chrono::steady_clock::now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 100);
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      writer_seen = true;
    } else if ((n == 0 && writer_seen) || (n <= 0 && child.finished())) {
      break;
    }
  }
  ::close(fd);
  return got;
}

TEST(DevicesAndPipes, AFifoGetsTheFrameLogAsItIsWrittenAndStaysAFifo) {
  SKIP_FOR_WINDOWS("a FIFO");
  const std::string dir = fresh_folder("fifo_out");
  const std::string fifo = dir + "/frames";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Child child(request_in(dir, with(recorded_run(), {"--frame-log", fifo})));
  const std::string log = read_fifo(fifo, child);
  const ChildResult r = child.wait();
  ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
  EXPECT_EQ(log, read_file(kReference));
  EXPECT_TRUE(S_ISFIFO(status_of(fifo).st_mode));
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"frames"});
  fs::remove_all(dir);
}

TEST(DevicesAndPipes, StandardOutputTakesALogTheSongOrTheAudio) {
  SKIP_FOR_WINDOWS("/proc/self/fd/1 names standard output (WindowsStandardOutput has the Windows cases)");
  const std::string dir = fresh_folder("stdout_out");
  const auto piped = [&dir](const std::vector<std::string>& args) {
    ChildRequest request = request_in(dir, args);
    request.output = ChildRequest::Output::pipe;
    const ChildResult r = run_child(request);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    return r.out;
  };
  // The same run into files, for what the pipe must carry.
  const ChildResult files = run_child(request_in(
      dir, with(recorded_run(), {"--opl-log", dir + "/run.opl", "--wav", dir + "/run.wav", "--scene", "none"})));
  ASSERT_TRUE(files.exited && files.status == 0) << describe(files);
  // Nothing else on standard output: the credits stay off it.
  EXPECT_EQ(piped(with(recorded_run(), {"--frame-log", "-"})), read_file(kReference));
  EXPECT_EQ(piped(with(recorded_run(), {"--frame-log", "/proc/self/fd/1"})), read_file(kReference));
  EXPECT_EQ(piped(with(recorded_run(), {"--opl-log", "-", "--scene", "none"})), read_file(dir + "/run.opl"));
  EXPECT_EQ(piped({"--export-song", "-"}), std::string(reinterpret_cast<const char*>(demo::tune), sizeof demo::tune));
  // A WAV on a pipe: the header cannot be rewound, so its sizes say "to the end"; the samples are the file's.
  const std::string wav = piped(with(recorded_run(), {"--wav", "-", "--scene", "none"}));
  const std::string file = read_file(dir + "/run.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(4, 4), std::string(4, '\xff'));
  EXPECT_EQ(wav.substr(8, 32), file.substr(8, 32));
  EXPECT_EQ(wav.substr(40, 4), std::string(4, '\xff'));
  EXPECT_EQ(wav.substr(44), file.substr(44));
  fs::remove_all(dir);
}

// Standard output on a file: a WAV there gets its sizes and leaves the next writer after it; one
// opened for appending cannot be rewound, so it gets the stream's header after what was there.
TEST(DevicesAndPipes, AWavOnStandardOutputRedirectedToAFileIsWholeThere) {
  const std::string dir = fresh_folder("stdout_file");
  write_file(dir + "/appended.wav", "before");
  const std::string run = std::string("'") + FLAMECUBE_BINARY + "' --headless --seed 1234 --scene none --wav ";
  const std::string script = "cd '" + dir + "' && " + run + "run.wav >/dev/null && " + run + "- >>appended.wav && { " +
                             run + "- && echo after; } >redirected.wav";
  ASSERT_EQ(std::system(script.c_str()), 0) << script;
  const std::string file = read_file(dir + "/run.wav");
  ASSERT_GT(file.size(), 44u);
  const std::string redirected = read_file(dir + "/redirected.wav");
  EXPECT_TRUE(redirected == file + "after\n") << redirected.size() << " bytes, the WAV " << file.size();
  const std::string appended = read_file(dir + "/appended.wav");
  ASSERT_EQ(appended.size(), 6 + file.size());
  EXPECT_EQ(appended.substr(0, 10), "beforeRIFF");
  EXPECT_EQ(appended.substr(10, 4), std::string(4, '\xff'));
  EXPECT_EQ(appended.substr(46, 4), std::string(4, '\xff'));
  EXPECT_TRUE(appended.substr(50) == file.substr(44));
  fs::remove_all(dir);
}

TEST(DevicesAndPipes, AVideoOnAPipeIsFragmented) {
  const std::string dir = fresh_folder("video_pipe");
  ChildRequest request = request_in(dir, {"--headless", "--scene", "none", "--video", "-", "--video-size", "160x120"});
  request.output = ChildRequest::Output::pipe;
  const ChildResult r = run_child(request);
  ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
  // The top-level boxes: a stream a player can follow without seeking back.
  std::vector<std::string> boxes;
  for (std::size_t at = 0; at + 8 <= r.out.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(r.out[at + i])); };
    const uint32_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    boxes.push_back(r.out.substr(at + 4, 4));
    if (size < 8) break;
    at += size;
  }
  ASSERT_GE(boxes.size(), 4u);
  EXPECT_EQ(boxes[0], "ftyp");
  EXPECT_EQ(boxes[1], "moov");
  EXPECT_EQ(boxes[2], "moof");
  // A stream's size is not known at its end: the summary says none rather than a file's.
  EXPECT_NE(r.err.find("flamecube: wrote standard output: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(" MB,"), std::string::npos) << r.err;
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{});
  fs::remove_all(dir);
}

// ---- One file, one output ----

TEST(OneFileOneOutput, TwoOutputsOnOneFileAreRefusedBeforeAnyWork) {
  SKIP_FOR_WINDOWS("/proc/self/fd names and links (WindowsNames has the Windows cases)");
  const std::string dir = fresh_folder("same_file");
  write_file(dir + "/keep.wav", "keep");
  ASSERT_EQ(::link((dir + "/keep.wav").c_str(), (dir + "/hard.log").c_str()), 0);
  ASSERT_EQ(::symlink("keep.wav", (dir + "/soft.log").c_str()), 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the outputs in the option table's order
  };
  const Case cases[] = {
      {{"--frame-log", "same.txt", "--opl-log", "same.txt"}, "--frame-log same.txt and --opl-log same.txt"},
      {{"--wav", "x.wav", "--frame-log", "x.wav"}, "--frame-log x.wav and --wav x.wav"},
      {{"--frame-log", "x.log", "--opl-log", "./x.log"}, "--frame-log x.log and --opl-log ./x.log"},
      {{"--wav", "keep.wav", "--frame-log", "hard.log"}, "--frame-log hard.log and --wav keep.wav"},
      {{"--wav", "keep.wav", "--opl-log", "soft.log"}, "--opl-log soft.log and --wav keep.wav"},
      {{"--frame-log", "-", "--opl-log", "/proc/self/fd/1"},
       "--frame-log standard output and --opl-log /proc/self/fd/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ChildResult r = run_child(request_in(dir, with(recorded_run(), c.args)));
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 2) << describe(r);
    EXPECT_EQ(r.err, "flamecube: " + std::string(c.message) + " name the same file\n");
    EXPECT_EQ(r.out, "");  // nothing ran
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"hard.log", "keep.wav", "soft.log"}));
    EXPECT_EQ(read_file(dir + "/keep.wav"), "keep");
  }
  fs::remove_all(dir);
}

// ---- Standard descriptors closed at start-up ----

TEST(ClosedDescriptors, NoOutputTakesTheirPlace) {
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE(closed.size());
    const std::string dir = fresh_folder("closed_fds");
    ChildRequest request = request_in(dir, with(recorded_run(), {"--frame-log", "run.log", "--wav", "run.wav"}));
    request.closed = closed;
    const ChildResult r = run_child(request);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(read_file(dir + "/run.log"), read_file(kReference));  // not a word of the credits
    const std::string wav = read_file(dir + "/run.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.find("Greets"), std::string::npos);
    fs::remove_all(dir);
  }
}

// Asked for on standard output, which is closed: refused, rather than written into /dev/null unseen.
TEST(ClosedDescriptors, AnOutputToAClosedStandardOutputIsRefused) {
  for (const char* option : {"--frame-log", "--wav", "--opl-log"}) {
    SCOPED_TRACE(option);
    const std::string dir = fresh_folder("closed_stdout");
    ChildRequest request = request_in(dir, with(recorded_run(), {option, "-", "--dro", "run.dro"}));
    request.closed = {1};
    const ChildResult r = run_child(request);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "flamecube: standard output is closed\n");
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{});
    fs::remove_all(dir);
  }
}

// ---- The song file, read once ----

// The built-in song with other instruments and a shifted track: it sounds, and logs, differently.
std::string other_song() {
  std::string bytes(reinterpret_cast<const char*>(demo::tune), sizeof demo::tune);
  for (std::size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>(bytes[i] ^ 0x05);
  return bytes;
}

// Opens the FIFO for writing once a reader has it open, and writes `bytes`; false when no reader came.
bool feed_fifo(const std::string& path, const std::string& bytes) {
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  int fd = -1;
  while (fd < 0 && std::chrono::steady_clock::now() < give_up) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // ENXIO until the reader is there
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFL, 0);
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

TEST(SongFile, AFifoOrStandardInputIsReadOnceAndPlayed) {
  SKIP_FOR_WINDOWS("a FIFO");
  const std::string dir = fresh_folder("song_once");
  write_file(dir + "/other.sng", other_song());
  const std::vector<std::string> run = {"--headless", "--scene", "none", "--opl-log"};
  const ChildResult file = run_child(request_in(dir, with(run, {"file.opl", "--song", "other.sng"})));
  ASSERT_TRUE(file.exited && file.status == 0) << describe(file);
  const ChildResult builtin = run_child(request_in(dir, with(run, {"builtin.opl"})));
  ASSERT_NE(read_file(dir + "/file.opl"), read_file(dir + "/builtin.opl"));

  ASSERT_EQ(::mkfifo((dir + "/song").c_str(), 0600), 0);
  Child child(request_in(dir, with(run, {"fifo.opl", "--song", "song"})));
  EXPECT_TRUE(feed_fifo(dir + "/song", other_song()));
  ASSERT_TRUE(child.wait_for(kPatience)) << "the run never ended: the song was read twice";
  const ChildResult fifo = child.wait();
  ASSERT_TRUE(fifo.exited && fifo.status == 0) << describe(fifo);
  EXPECT_EQ(fifo.err, "");
  EXPECT_EQ(read_file(dir + "/fifo.opl"), read_file(dir + "/file.opl"));

  for (const char* name : {"/dev/stdin", "-"}) {
    SCOPED_TRACE(name);
    ChildRequest piped = request_in(dir, with(run, {"stdin.opl", "--song", name}));
    piped.input = other_song();
    const ChildResult in = run_child(piped);
    ASSERT_TRUE(in.exited && in.status == 0) << describe(in);
    EXPECT_EQ(in.err, "");
    EXPECT_EQ(read_file(dir + "/stdin.opl"), read_file(dir + "/file.opl"));
  }
  fs::remove_all(dir);
}

// Where the kernel shows a program waiting for a FIFO: in its open, or in a poll beside it.
const std::vector<std::string> kFifoWaits = {"wait_for_partner", "fifo_open", "pipe_wait", "poll"};

// A FIFO with nobody at the other end: the song waits for its writer, an output for its reader.
TEST(SongFile, AStopSignalWhileWaitingForAFifoEndsTheRun) {
  SKIP_FOR_WINDOWS("a FIFO and SIGTERM (WindowsStop has the console's events)");
  const std::vector<std::vector<std::string>> waits = {
      {"--song", "fifo", "--wav", "run.wav", "--frame-log", "run.log"},
      {"--dro", "run.dro", "--opl-log", "fifo"},  // the DRO's temporary file is made first
  };
  for (const std::vector<std::string>& args : waits) {
    for (const int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(args[0] + " " + std::to_string(sig));
      const std::string dir = fresh_folder("fifo_wait");
      ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
      Child child(request_in(dir, with({"--headless"}, args)));
      ASSERT_TRUE(child.wait_in_kernel(kFifoWaits, kPatience)) << "it never waited for the FIFO";
      child.kill(sig);
      ASSERT_TRUE(child.wait_for(std::chrono::seconds(10))) << "the signal was swallowed";
      const ChildResult r = child.wait();
      ASSERT_TRUE(r.exited) << describe(r);
      EXPECT_EQ(r.status, 128 + sig) << describe(r);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(folder_names(dir), std::vector<std::string>{"fifo"});
      fs::remove_all(dir);
    }
  }
}

// Every wait of a run's files, and a stop signal at a spread of moments from the start (before the
// handlers, during start-up, in the wait, or after it): each run ends, with the signal's status
// (exit 128 + N, or death by the signal itself when it came before the program could watch for
// it), and leaves no file. The time it takes is measured by scripts/stop-race.sh, not here.
TEST(StopRace, ASignalAtAnyMomentOfAnyWaitEndsTheRunAndLeavesNoFile) {
  struct Wait {
    const char* what;
    std::vector<std::string> args;  // "@" is the FIFO, "%" the terminal's device
    bool fifo_reader;               // the FIFO has a reader that never reads: its writes stall
  };
  const Wait waits[] = {
      {"the song's FIFO without a writer", {"--song", "@", "--wav", "run.wav", "--frame-log", "run.log"}, false},
      {"an output FIFO without a reader", {"--dro", "run.dro", "--opl-log", "@"}, false},
      {"a FIFO whose reader stalls", {"--wav", "@", "--frame-log", "run.log", "--vgm", "run.vgm"}, true},
      {"a terminal nobody reads", {"--wav", "%", "--video", "run.mkv", "--scene", "object"}, false},
  };
  // Fixed delays are the point here: they spread the signals over the run's first 150 ms.
  const int moments_ms[] = {0, 2, 7, 15, 30, 60, 100, 150};
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int n = 0;
  for (const Wait& w : waits) {
    for (const int moment : moments_ms) {
      const int sig = signals[n++ % 3];
      SCOPED_TRACE(std::string(w.what) + ", signal " + std::to_string(sig) + " at " + std::to_string(moment) + " ms");
      const std::string dir = fresh_folder("stop_race");
      const std::string fifo = dir + "/fifo";
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
      const int reader = w.fifo_reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      int terminal = -1;
      int device = -1;
      char device_name[64] = {};
      ASSERT_EQ(::openpty(&terminal, &device, device_name, nullptr, nullptr), 0);
      std::vector<std::string> args = {"--headless"};
      for (const std::string& a : w.args) args.push_back(a == "@" ? "fifo" : a == "%" ? device_name : a);
      Child child(request_in(dir, args));
      ASSERT_TRUE(child.started());
      std::this_thread::sleep_for(std::chrono::milliseconds(moment));
      child.kill(sig);
      const bool ended = child.wait_for(std::chrono::seconds(30));
      const ChildResult r = child.wait();
      if (reader >= 0) ::close(reader);
      ::close(terminal);
      ::close(device);
      ASSERT_TRUE(ended) << "the signal was lost: the run never ended";
      EXPECT_TRUE((r.exited && r.status == 128 + sig) || (!r.exited && r.signal == sig)) << describe(r);
      EXPECT_EQ(folder_names(dir), std::vector<std::string>{"fifo"});
      fs::remove_all(dir);
    }
  }
}

// ---- What a terminal is shown ----

TEST(Credits, InColourOnlyOnATerminalThatWantsColour) {
  SKIP_FOR_WINDOWS("a pseudo-terminal");
  struct Case {
    std::optional<std::string> term, no_color;
    bool colour;
  };
  const Case cases[] = {
      {"xterm", std::nullopt, true},       {"xterm", "", true},   {"dumb", std::nullopt, false},
      {std::nullopt, std::nullopt, false}, {"xterm", "1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term.value_or("(unset)") + " NO_COLOR=" + c.no_color.value_or("(unset)"));
    ChildRequest request;
    request.args = {"--headless", "--scene", "none"};
    request.output = ChildRequest::Output::terminal;
    request.env = {{"TERM", c.term}, {"NO_COLOR", c.no_color}};
    const ChildResult r = run_child(request);
    ASSERT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_NE(r.out.find("EVERYTHING"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b') != std::string::npos, c.colour) << r.out;
  }
}

// ---- Standard output that cannot be written ----

TEST(HelpAndVersion, FailWhenStandardOutputCannotTakeThem) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    ChildRequest request;
    request.args = {option};
    request.output = ChildRequest::Output::closed_pipe;
    const ChildResult r = run_child(request);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flamecube: cannot write standard output: Broken pipe\n");
  }
}

}  // namespace
