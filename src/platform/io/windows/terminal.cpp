// terminal: the Windows side of the standard streams: the parent's console for a program started from one,
// NUL where there is none, binary streams, UTF-8 and cursor controls on the console.
#include <windows.h>
// These need windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "../std_streams.h"
#include "wide.h"

namespace plat {

namespace {

UINT g_output_code_page = 0;  // the console's own, given back at exit
DWORD g_output_mode = 0;
HANDLE g_output_console = nullptr;

void restore_console() {
  if (g_output_code_page != 0) SetConsoleOutputCP(g_output_code_page);
  if (g_output_console != nullptr) SetConsoleMode(g_output_console, g_output_mode);
}

bool usable(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

bool g_closed[3] = {false, false, false};  // which of 0, 1 and 2 had nothing, and hold NUL

// Binds a C stream that has no usable handle to `device` (the console's, or NUL).
void reopen(FILE* stream, DWORD which, const char* device, const char* mode) {
  if (usable(which) && _fileno(stream) >= 0 && _get_osfhandle(_fileno(stream)) != -1) return;
  bool null = std::string_view(device) == "NUL";
  if (std::freopen(device, mode, stream) == nullptr) {
    std::freopen("NUL", mode, stream);
    null = true;
  }
  const int fd = _fileno(stream);
  if (fd >= 0) SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  if (fd >= 0 && fd <= 2) g_closed[fd] = null;
}

}  // namespace

void prepare_standard_streams() {
  // A program of the window subsystem gets no console; started from one (cmd, PowerShell), it
  // joins it, so that Ctrl+C and Ctrl+Break there reach it and its lines appear there; what the
  // shell redirected stays redirected.
  const bool console = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  reopen(stdin, STD_INPUT_HANDLE, console ? "CONIN$" : "NUL", "r");
  reopen(stdout, STD_OUTPUT_HANDLE, console ? "CONOUT$" : "NUL", "w");
  reopen(stderr, STD_ERROR_HANDLE, console ? "CONOUT$" : "NUL", "w");
  // Bytes as they are: no line ends rewritten in a WAV on standard output, nor a song read from it.
  for (FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  // The console shows UTF-8 (the program's names and messages) and understands cursor controls.
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    g_output_console = out;
    g_output_mode = mode;
    g_output_code_page = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    std::atexit(&restore_console);
  }
}

bool closed_at_start(int fd) { return fd >= 0 && fd <= 2 && g_closed[fd]; }

std::vector<std::string> program_arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(win::narrow(wide[i]));
  LocalFree(wide);
  return args;
}

bool capable_terminal(int fd) {
  DWORD mode = 0;
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (_isatty(fd) == 0 || !GetConsoleMode(h, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool colour_terminal(int fd) {
  const char* no_colour = std::getenv("NO_COLOR");
  return capable_terminal(fd) && (no_colour == nullptr || *no_colour == '\0');
}

}  // namespace plat
