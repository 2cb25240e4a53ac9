// wide: Windows' UTF-16 names and its error codes, for the Windows side of the platform.
#pragma once

#include <windows.h>

#include <string>

namespace plat::win {

// An errno value that carries a Windows error code errno has no name for: above every errno value
// of the C runtime, the code in the low 16 bits.
constexpr int kWindowsError = 0x100000;

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

// errno for a Windows error code: the matching errno value where one says the same (a missing
// file is ENOENT, a full disk ENOSPC), otherwise the code itself, marked, so that error_text()
// gives the system's own message for it.
int errno_of(DWORD code);
// Sets errno from GetLastError() and returns false, for `return fail();` after a failed call.
bool fail();

// The descriptor (0, 1 or 2 and the C runtime's others) for a handle the caller owns; -1 with errno set.
int descriptor_of(HANDLE handle, int flags);

}  // namespace plat::win
