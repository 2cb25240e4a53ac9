// Tests of the platform's Windows side, in the Windows suite: names, devices, identity, replacing moves,
// attributes, UTF-8 names, the system's error texts, the settings folder, the console's events and the waits they end.
#include <gtest/gtest.h>
#include <windows.h>
// These need windows.h first.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "app/setup/options.h"
#include "platform/common/stop.h"
#include "platform/common/windows/console_events.h"
#include "platform/io/atomic_file.h"
#include "platform/io/files.h"
#include "platform/io/output_target.h"
#include "platform/io/read_file.h"
#include "platform/io/waits.h"
#include "platform/io/windows/wide.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// Each test passes a name of its own, and the checks that compare the folder's whole listing count
// on nothing being in it at the start.
std::string folder(const std::string& name) { return testing_support::fresh_folder(name); }

// Joins the two as plain text and checks neither, so that names such as "what?.log" reach the code
// under test unchanged.
std::string in(const std::string& dir, const std::string& name) { return dir + "\\" + name; }

// A failed ASSERT leaves only this helper, not the test that called it: the test goes on, with the
// failure recorded. The text gets its final name at commit, so the file is complete once this
// returns.
void write(const std::string& path, const std::string& text) {
  plat::AtomicFile f;
  std::string error;
  ASSERT_TRUE(f.open(path, error)) << error;
  ASSERT_TRUE(f.write(text.data(), text.size()));
  ASSERT_TRUE(f.commit());
}

// On failure the system gives INVALID_FILE_ATTRIBUTES, which has all bits set. A check that a bit
// is set therefore proves something only for a file known to exist, such as one just listed or
// read.
DWORD attributes(const std::string& path) { return GetFileAttributesW(plat::win::widen(path).c_str()); }

}  // namespace

TEST(WindowsNames, FolderAndNameWithEitherSeparatorAndDrives) {
  struct Case {
    const char* path;
    const char* folder;
    const char* leaf;
  };
  // The last separator of either kind splits the path, so "a/b\out.wav" gives "a/b". A root keeps
  // its separator: "C:\" is the top of the drive, while "C:" alone means the current folder on
  // that drive.
  const Case cases[] = {
      {"out.wav", ".", "out.wav"},        {"a\\out.wav", "a", "out.wav"},         {"a/out.wav", "a", "out.wav"},
      {"a/b\\out.wav", "a/b", "out.wav"}, {"C:\\out.wav", "C:\\", "out.wav"},     {"C:out.wav", "C:", "out.wav"},
      {"\\out.wav", "\\", "out.wav"},     {"C:\\a\\out.wav", "C:\\a", "out.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::folder_of(c.path), c.folder) << c.path;
    EXPECT_EQ(plat::leaf_of(c.path), c.leaf) << c.path;
  }
}

TEST(WindowsNames, DeviceNamesAreWrittenInPlaceInAnyFolderAndCase) {
  const std::string dir = folder("devices");
  // The list varies case, extension and folder in turn, because none of them stops Windows from
  // taking the name for the device.
  for (const std::string& name :
       std::vector<std::string>{"NUL", "nul", "nul.txt", in(dir, "NUL.wav"), "CON", "con.log", "\\\\.\\NUL"}) {
    plat::OutputTarget t;
    std::string error;
    ASSERT_TRUE(plat::resolve_output(name, t, error)) << name << ": " << error;
    EXPECT_EQ(t.kind, plat::OutputTarget::Kind::in_place) << name;
    EXPECT_TRUE(t.character_device) << name;
  }
  // NUL takes what is written and keeps nothing, and no file of that name appears.
  write(in(dir, "nul.log"), "gone");
  // The write above passed its commit, yet the listing is empty: neither the file nor a temporary
  // one beside it was left.
  EXPECT_TRUE(testing_support::folder_names(dir).empty());
}

TEST(WindowsNames, NamesWindowsWouldNotMakeAreRefusedWithTheReason) {
  const std::string dir = folder("unusable");
  struct Case {
    std::string name;
    const char* reason;
  };
  // "ab:c.log" has two letters before the colon, so it cannot be taken for a drive as "C:out.wav"
  // is. Windows drops a trailing dot or space, so such a file would come out under another name
  // than the one asked for.
  const Case cases[] = {
      {in(dir, "a:b"), "stream"},    {"ab:c.log", "stream"},          {in(dir, "what?.log"), "'?'"},
      {in(dir, "star*.log"), "'*'"}, {in(dir, "a<b.log"), "'<'"},     {in(dir, "pipe|.log"), "'|'"},
      {in(dir, "dot."), "trailing"}, {in(dir, "space "), "trailing"}, {in(dir, "tab\t.log"), "control"},
  };
  for (const Case& c : cases) {
    plat::OutputTarget t;
    std::string error;
    EXPECT_FALSE(plat::resolve_output(c.name, t, error)) << c.name;
    // Only a fragment of the message is compared, which leaves its wording free; the next check
    // keeps it on one line.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_TRUE(testing_support::folder_names(dir).empty());
}

TEST(WindowsNames, NamesDifferingInCaseOrSeparatorAreOneFile) {
  const std::string dir = folder("case");
  // The lambda returns a value, so it uses EXPECT: a fatal ASSERT works only in functions that
  // return void.
  const auto target = [](const std::string& name) {
    plat::OutputTarget t;
    std::string error;
    EXPECT_TRUE(plat::resolve_output(name, t, error)) << error;
    return t;
  };
  // Files to come, then a file that is there: the volume and index say which file it is.
  EXPECT_TRUE(plat::same_file(target(in(dir, "Run.log")), target(dir + "/run.LOG")));
  // The counterpart of the check above: two names that really differ, in the same folder, must
  // stay two files.
  EXPECT_FALSE(plat::same_file(target(in(dir, "run.log")), target(in(dir, "run2.log"))));
  // From here on the file exists, so both spellings lead to one file on the disk, and the target's
  // kind is to replace it.
  write(in(dir, "Kept.log"), "x");
  EXPECT_TRUE(plat::same_file(target(in(dir, "kept.log")), target(in(dir, "KEPT.LOG"))));
  EXPECT_EQ(target(in(dir, "kept.log")).kind, plat::OutputTarget::Kind::replace);
  // NUL twice never clashes, as /dev/null twice does not.
  EXPECT_FALSE(plat::same_file(target("NUL"), target("nul.txt")));
}

TEST(WindowsFiles, AReplacedFileKeepsItsAttributesAndNoTemporaryFileStays) {
  const std::string dir = folder("replace");
  const std::string path = in(dir, "out.log");
  write(path, "old");
  // Set on the old file from outside, so that the hidden mark checked after the commit can only
  // have come from it.
  ASSERT_TRUE(SetFileAttributesW(plat::win::widen(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  {
    plat::AtomicFile f;
    std::string error;
    ASSERT_TRUE(f.open(path, error)) << error;
    ASSERT_TRUE(f.write("new", 3));
    // Meanwhile the name holds the old file, and the temporary one beside it is hidden.
    EXPECT_EQ(testing_support::read_file(path), "old");
    // One name is out.log and the other the temporary file. This has to be an ASSERT: with out.log
    // alone, the loop below would skip it and check nothing.
    ASSERT_EQ(testing_support::folder_names(dir).size(), 2u);
    for (const std::string& name : testing_support::folder_names(dir)) {
      if (name == "out.log") continue;
      EXPECT_NE(attributes(in(dir, name)) & FILE_ATTRIBUTE_HIDDEN, 0u) << name;
    }
    ASSERT_TRUE(f.commit());
  }
  EXPECT_EQ(testing_support::read_file(path), "new");
  EXPECT_NE(attributes(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // Comparing the whole listing, not just looking for out.log, shows that the temporary name is
  // gone after the commit.
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{"out.log"});
  // A new file is a plain one.
  write(in(dir, "fresh.log"), "x");
  EXPECT_EQ(attributes(in(dir, "fresh.log")) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFiles, ANameTakenWhileTheFileWasWrittenIsNotReplaced) {
  const std::string dir = folder("late");
  const std::string path = in(dir, "late.bin");
  plat::AtomicFile f;
  std::string error;
  // No file has this name yet when the output is opened, so the commit may create the name but not
  // take it from a file that came later.
  ASSERT_TRUE(f.open(path, error)) << error;
  ASSERT_TRUE(f.write("mine", 4));
  write(path, "theirs");  // made meanwhile by someone else
  EXPECT_FALSE(f.commit());
  // errno has to be read straight after the failed commit, before another call can change it.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(testing_support::read_file(path), "theirs");
  // f is still alive here, so it is the failed commit that removed the temporary file, not the
  // destructor.
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{"late.bin"});
}

TEST(WindowsFiles, AReadOnlyFileIsRefusedBeforeAnythingIsWritten) {
  const std::string dir = folder("readonly");
  const std::string path = in(dir, "kept.log");
  write(path, "kept");
  ASSERT_TRUE(SetFileAttributesW(plat::win::widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
  plat::AtomicFile f;
  std::string error;
  // The refusal comes from open, so a caller learns of it before producing any output.
  EXPECT_FALSE(f.open(path, error));
  EXPECT_EQ(error, "cannot write " + path + ": the file is read-only");
  // Windows does not delete a file while it has the read-only mark, so the mark is taken off
  // before the test ends.
  SetFileAttributesW(plat::win::widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testing_support::read_file(path), "kept");
}

TEST(WindowsFiles, Utf8NamesAreTheFilesOwnNames) {
  const std::string dir = folder("utf8");
  // The literal is cut after \x9f because a hex escape takes in every hex digit that follows: the
  // "e" of the name would become part of it.
  const std::string name =
      "gr\xc3\xbc\xc3\x9f"
      "e-\xe6\x97\xa5\xe6\x9c\xac.log";  // "grüße-日本.log"
  write(in(dir, name), "hello");
  WIN32_FIND_DATAW found{};
  // The name is asked of the system itself in UTF-16, so an error that the platform's own
  // conversions make both ways cannot hide.
  const HANDLE h = FindFirstFileW(plat::win::widen(in(dir, "*.log")).c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  EXPECT_EQ(std::wstring(found.cFileName), L"gr\u00fc\u00dfe-\u65e5\u672c.log");
  EXPECT_EQ(plat::path_text(plat::file_path(in(dir, name)).filename()), name);
}

TEST(WindowsFiles, ErrorsSayTheSystemsOwnCause) {
  const std::string dir = folder("held");
  const std::string path = in(dir, "held.log");
  write(path, "held");
  // Another program holds the file open and lets nobody else at it.
  const HANDLE held = CreateFileW(plat::win::widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  plat::AtomicFile f;
  std::string error;
  const bool opened = f.open(path, error);
  // The chain stops at the first step that fails, so errno still belongs to that step when the
  // next line reads it. The test accepts a refusal at the opening or later.
  const bool committed = opened && f.write("x", 1) && f.commit();
  const std::string text = opened ? plat::cannot_write(path, errno) : error;
  // Closed only after errno was used, and before the file is read below, which the handle would
  // also prevent.
  CloseHandle(held);
  EXPECT_FALSE(committed);
  EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;
  EXPECT_EQ(testing_support::read_file(path), "held");
  EXPECT_EQ(testing_support::folder_names(dir), std::vector<std::string>{"held.log"});
  EXPECT_EQ(plat::error_text(plat::win::errno_of(ERROR_SHARING_VIOLATION)).find("Unknown"), std::string::npos);
}

TEST(WindowsSettings, LiveInAppData) {
  // Read as wide characters, so that a user name outside the current code page is not damaged
  // before the comparison.
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  ASSERT_NE(appdata, nullptr);
  EXPECT_EQ(app::settings_path(), plat::win::narrow(appdata) + "\\flamecube\\settings.conf");
}

TEST(WindowsStop, EachConsoleEventStopsTheRunWithItsStatus) {
  EXPECT_EQ(plat::win::status_of_console_event(CTRL_C_EVENT), plat::kStatusInterrupted);
  EXPECT_EQ(plat::win::status_of_console_event(CTRL_BREAK_EVENT), plat::kStatusBreak);
  EXPECT_EQ(plat::win::status_of_console_event(CTRL_CLOSE_EVENT), plat::kStatusHangUp);
  EXPECT_EQ(plat::win::status_of_console_event(CTRL_LOGOFF_EVENT), plat::kStatusTerminated);
  EXPECT_EQ(plat::win::status_of_console_event(CTRL_SHUTDOWN_EVENT), plat::kStatusTerminated);
  // Ctrl+Break as the console delivers it: the first is handled and asks for the stop, the next
  // is left to the system, which ends the process.
  plat::clear_stop();
  plat::watch_stop_signals();
  EXPECT_TRUE(plat::win::on_console_event(CTRL_BREAK_EVENT));
  EXPECT_TRUE(plat::stop_requested());
  EXPECT_EQ(plat::stop_status(), plat::kStatusBreak);
  // A different event is used for the second one, to show that it is not handled and that the
  // first one's status stays.
  EXPECT_FALSE(plat::win::on_console_event(CTRL_C_EVENT));
  EXPECT_EQ(plat::stop_status(), plat::kStatusBreak);
  plat::clear_stop();
}

TEST(WindowsStop, AConsoleEventEndsAWriteToAPipeNobodyReadsAndAReadFromOneNobodyWrites) {
  plat::clear_stop();
  plat::watch_stop_signals();
  // A write that stalls: a pipe whose reader never reads, full.
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 4096));
  // The descriptor now owns write_end: _close(fd) below closes the handle too, so it gets no
  // CloseHandle of its own.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  // 16 << 20 is 16,777,216 bytes, 4096 times the size asked for the pipe, so the write cannot
  // finish without a reader.
  const std::string lots(16 << 20, 'x');
  // -1 means still running, 0 success, and another value is the errno. Each thread has its own
  // errno, so the writer must store it itself.
  std::atomic<int> written{-1};
  std::thread writer([&] {
    const bool ok = plat::write_all(fd, lots.data(), lots.size());
    written.store(ok ? 0 : errno);
  });
  DWORD queued = 0;
  // The loop also ends when the writer has returned or the peek fails, so a write that fails early
  // cannot hang the test here.
  while (written.load() < 0 && PeekNamedPipe(read_end, nullptr, 0, nullptr, &queued, nullptr) && queued < 4096)
    std::this_thread::yield();  // until the pipe is full: the write waits
  EXPECT_TRUE(plat::win::on_console_event(CTRL_C_EVENT));
  writer.join();
  EXPECT_EQ(written.load(), EINTR);
  _close(fd);
  CloseHandle(read_end);
  plat::clear_stop();

  // A read that waits: a named pipe whose server never writes.
  plat::watch_stop_signals();
  // The process number keeps two runs at the same time from meeting on one pipe name.
  const std::string name = "\\\\.\\pipe\\flamecube-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE server = CreateNamedPipeW(plat::win::widen(name).c_str(), PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  std::atomic<int> read_result{-1};
  std::thread reader([&] {
    std::vector<uint8_t> bytes;
    bool open_failed = false;
    const bool ok = plat::read_file_head(name, 100, bytes, open_failed);
    // -2 sets a failed opening apart from a failed read, whose errno is the value under test.
    read_result.store(ok ? 0 : open_failed ? -2 : errno);
  });
  // The reader has opened it (then stops, before its read or during it).
  if (!ConnectNamedPipe(server, nullptr)) {
    // The reader may open the pipe between its creation and this call. ConnectNamedPipe then
    // returns false with this error, though the two ends are connected.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
  }
  EXPECT_TRUE(plat::win::on_console_event(CTRL_C_EVENT));
  reader.join();
  EXPECT_EQ(read_result.load(), EINTR);
  CloseHandle(server);
  plat::clear_stop();
}

TEST(WindowsOptions, ScriptedKeysTakeTheWholeTickRange) {
  // `long` has 32 bits on Windows: the range is a fixed-width one.
  app::Options o;
  // 4294967295 is 2^32 - 1, the largest value of 32 unsigned bits; a signed 32-bit `long` ends at
  // 2147483647.
  const char* args[] = {"flamecube", "--scancode", "wait:1:1", "--scancode", "wait:4294967295:1"};
  EXPECT_EQ(app::parse_options(5, args, o), "");
  ASSERT_EQ(o.scancodes.size(), 2u);
  EXPECT_EQ(o.scancodes[1].at, 4294967295u);
  // One more than the largest value: cut to 32 bits it would become 0, so it must be refused and
  // not wrapped.
  const char* over[] = {"flamecube", "--scancode", "wait:4294967296:1"};
  EXPECT_NE(app::parse_options(3, over, o), "");
}
