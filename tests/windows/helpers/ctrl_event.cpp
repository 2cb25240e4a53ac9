// ctrl_event: a Windows console program for the tests: starts a program on its console, waits until
// the program writes an output (a temporary ".part" file appears in a folder), then sends it a console
// control event and ends with the program's exit status.
//
// Usage: ctrl_event c|break|c-stalled FOLDER PROGRAM [ARGUMENT...]
// c-stalled: Ctrl+C, with the program's standard output a pipe that nobody reads, sent once the pipe
// is full (the program's write waits). The event goes to every process of the console; this one lets
// it pass. Status 4: the system could not send the event; 5: the program did not end within a minute.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

bool writing(const std::filesystem::path& folder) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().extension() == ".part") return true;
  return false;
}

std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

BOOL WINAPI let_pass(DWORD) { return TRUE; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ctrl_event c|break FOLDER PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const bool brk = std::wstring(argv[1]) == L"break";
  const bool stalled = std::wstring(argv[1]) == L"c-stalled";
  // A console of its own, which the program joins: the events go through a console.
  if (GetConsoleWindow() == nullptr) {
    FreeConsole();
    AllocConsole();
  }
  std::wstring command = quoted(argv[3]);
  for (int i = 4; i < argc; ++i) command += L" " + quoted(argv[i]);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  HANDLE unread = nullptr;  // the reading end of the stalled standard output, never read
  if (stalled) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE output = nullptr;
    if (!CreatePipe(&unread, &output, &inherited, 4096)) return 2;
    SetHandleInformation(unread, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "ctrl_event: cannot start the program (%lu)\n", GetLastError());
    return 2;
  }
  if (stalled) CloseHandle(si.hStdOutput);
  // The event is sent once the run writes (and its standard output is full); a run that ends before
  // is a failure of the test.
  const auto full = [&] {
    DWORD queued = 0;
    return !stalled || (PeekNamedPipe(unread, nullptr, 0, nullptr, &queued, nullptr) && queued >= 4096);
  };
  while (!writing(argv[2]) || !full()) {
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "ctrl_event: the program ended before it wrote anything\n");
      return 3;
    }
  }
  SetConsoleCtrlHandler(&let_pass, TRUE);  // the event is for the program, not for this one
  if (!GenerateConsoleCtrlEvent(brk ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0)) {
    std::fprintf(stderr, "ctrl_event: this system cannot send the event (error %lu)\n", GetLastError());
    TerminateProcess(pi.hProcess, 99);
    return 4;
  }
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "ctrl_event: the program did not end after the event\n");
    TerminateProcess(pi.hProcess, 99);
    return 5;
  }
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  return static_cast<int>(status);
}
