// output_target: what an output's name stands for on Windows: both separators, drive letters, device names,
// names Windows would quietly change, and a file's identity as its volume and file index.
#include "../output_target.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string_view>

#include "../files.h"
#include "../std_streams.h"
#include "wide.h"

namespace plat {

namespace {

bool fail(std::string& error, const std::string& name, int err) {
  error = cannot_write(name, err);
  return false;
}

// "C:" at the start: a drive, whose current folder a name without a separator after it is in.
bool drive_prefix(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The device a name stands for in every folder: NUL, CON, AUX, PRN, COM1 to COM9, LPT1 to LPT9,
// whatever their case and extension ("nul.txt" is NUL too), and CONOUT$.
enum class Device { none, null, console, other };

Device device_of(const std::string& leaf) {
  std::string base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (base == "NUL") return Device::null;
  if (base == "CON" || base == "CONOUT$") return Device::console;
  if (base == "AUX" || base == "PRN") return Device::other;
  if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' && base[3] <= '9')
    return Device::other;
  return Device::none;
}

// Why Windows would not make a file of this name, or make one of another name: "" when it would.
std::string unusable_name(const std::string& path) {
  std::string_view rest = path;
  if (rest.rfind("\\\\?\\", 0) == 0) rest.remove_prefix(4);  // a long-path name: the rest is a plain path
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(rest[i]);
    if (c == ':' && i == 1 && drive_prefix(std::string(rest.substr(0, 2)))) continue;
    if (c == ':') return "a colon in a Windows file name names a hidden stream of another file";
    if (c < 0x20) return "a Windows file name cannot hold control characters";
    if (std::string_view("<>\"|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      std::string why = "a Windows file name cannot hold ' '";
      why[why.size() - 2] = static_cast<char>(c);
      return why;
    }
  }
  const std::string leaf = leaf_of(path);
  if (!leaf.empty() && leaf != "." && leaf != ".." && (leaf.back() == '.' || leaf.back() == ' '))
    return "Windows drops a file name's trailing dots and spaces, so the file would get another name";
  return "";
}

// Which file an open handle is: its volume's serial number and its index there.
bool identify(HANDLE h, OutputTarget& t) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  t.device = info.dwVolumeSerialNumber;
  t.inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

// The path a handle leads to, past any links, as a plain path where it has one ("C:\...").
std::string final_path(HANDLE h) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return win::narrow(L"\\\\" + path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':') return win::narrow(path.substr(4));
  return win::narrow(path);
}

HANDLE open_for_identity(const std::string& path) {
  return CreateFileW(win::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool resolve_descriptor(int fd, OutputTarget& t, std::string& error) {
  // It holds NUL only because there was nothing: what was asked for would be lost.
  if (closed_at_start(fd)) {
    error = "standard output is closed";
    return false;
  }
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return fail(error, t.name, EBADF);
  t.kind = OutputTarget::Kind::descriptor;
  t.descriptor = fd;
  const DWORD type = GetFileType(h);
  t.character_device = type == FILE_TYPE_CHAR;
  if (type == FILE_TYPE_DISK) identify(h, t);
  return true;
}

bool resolve_device(Device device, OutputTarget& t) {
  t.kind = OutputTarget::Kind::in_place;
  t.path = device == Device::console ? "CONOUT$" : device == Device::null ? "NUL" : "\\\\.\\" + leaf_of(t.name);
  t.character_device = true;
  return true;
}

// A file to come: its folder must exist and take new files.
bool resolve_new(const std::string& path, OutputTarget& t, std::string& error) {
  const auto cannot = [&](int err) {
    error = "cannot create " + output_name(t.name) + ": " + error_text(err);
    return false;
  };
  t.leaf = leaf_of(path);
  if (t.leaf.empty()) return cannot(EISDIR);
  const std::string dir = folder_of(path);
  if (const int err = folder_problem(dir); err != 0) return cannot(err);
  const HANDLE h = open_for_identity(dir);
  if (h == INVALID_HANDLE_VALUE) return win::fail() || cannot(errno);
  const bool known = identify(h, t);
  CloseHandle(h);
  if (!known) return cannot(EIO);
  t.kind = OutputTarget::Kind::create;
  t.path = path;
  return true;
}

// Whether Windows sees the two names as one: names are compared as the file system does, without case.
bool same_name(const std::string& a, const std::string& b) {
  const std::wstring wa = win::widen(a);
  const std::wstring wb = win::widen(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()), TRUE) ==
         CSTR_EQUAL;
}

std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

int folder_problem(const std::string& dir) {
  const std::wstring wide = win::widen(dir);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::fail() ? 0 : errno;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
  // Whether the folder takes new files is up to its access list, its volume and its share: asked
  // by making a file there that goes again when it is closed.
  std::wstring probe = wide;
  if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/' && probe.back() != L':') probe += L'\\';
  probe += L".flamecube-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win::fail() ? 0 : errno;
  CloseHandle(h);
  return 0;
}

std::string folder_of(const std::string& path) {
  const std::size_t sep = last_separator(path);
  if (sep == std::string::npos) return drive_prefix(path) ? path.substr(0, 2) : ".";
  if (sep == 0) return path.substr(0, 1);
  if (sep == 2 && drive_prefix(path)) return path.substr(0, 3);
  return path.substr(0, sep);
}

std::string leaf_of(const std::string& path) {
  const std::size_t sep = last_separator(path);
  if (sep != std::string::npos) return path.substr(sep + 1);
  return drive_prefix(path) ? path.substr(2) : path;
}

std::string output_name(const std::string& name) { return name == "-" ? "standard output" : name; }

std::string cannot_write(const std::string& name, int err) {
  return "cannot write " + output_name(name) + ": " + error_text(err);
}

bool resolve_output(const std::string& name, OutputTarget& t, std::string& error) {
  t = OutputTarget{};
  t.name = name;
  if (name.empty()) return fail(error, name, ENOENT);
  if (name == "-") return resolve_descriptor(_fileno(stdout), t, error);
  // The device namespace ("\\.\pipe\NAME", "\\.\COM3"): written as it is.
  if (name.rfind("\\\\.\\", 0) == 0) {
    t.kind = OutputTarget::Kind::in_place;
    t.path = name;
    t.character_device = name.rfind("\\\\.\\pipe\\", 0) != 0;
    return true;
  }
  if (const std::string why = unusable_name(name); !why.empty()) {
    error = "cannot write " + name + ": " + why;
    return false;
  }
  if (const Device device = device_of(leaf_of(name)); device != Device::none) return resolve_device(device, t);
  const DWORD attributes = GetFileAttributesW(win::widen(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return resolve_new(name, t, error);
    return fail(error, name, win::errno_of(code));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(error, name, EISDIR);
  // Past any link to the file it leads to, which is what gets replaced.
  const HANDLE h = open_for_identity(name);
  if (h == INVALID_HANDLE_VALUE) return win::fail() || fail(error, name, errno);
  const DWORD type = GetFileType(h);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) && identify(h, t);
  const std::string path = known ? final_path(h) : name;
  CloseHandle(h);
  t.path = path.empty() ? name : path;
  if (!known) {
    t.kind = OutputTarget::Kind::in_place;
    t.character_device = type == FILE_TYPE_CHAR;
    return true;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(error, name, EISDIR);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = "cannot write " + name + ": the file is read-only";
    return false;
  }
  // Replaced by a rename in its folder, which must take new files.
  if (const int err = folder_problem(folder_of(t.path)); err != 0) return fail(error, name, err);
  t.kind = OutputTarget::Kind::replace;
  t.mode = info.dwFileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  t.leaf = leaf_of(t.path);
  return true;
}

bool resolve_made_up(const std::string& name, OutputTarget& t, std::string& error) {
  t = OutputTarget{};
  t.name = name;
  if (const std::string why = unusable_name(name); !why.empty()) {
    error = "cannot write " + name + ": " + why;
    return false;
  }
  if (device_of(leaf_of(name)) != Device::none) {
    error = "refusing to write " + name + ": not a regular file";
    return false;
  }
  const DWORD attributes = GetFileAttributesW(win::widen(name).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return resolve_new(name, t, error);
    return fail(error, name, win::errno_of(code));
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = "refusing to write " + name + " through a link";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(error, name, EISDIR);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = "cannot write " + name + ": the file is read-only";
    return false;
  }
  const HANDLE h = open_for_identity(name);
  if (h == INVALID_HANDLE_VALUE) return win::fail() || fail(error, name, errno);
  const bool disk = GetFileType(h) == FILE_TYPE_DISK && identify(h, t);
  CloseHandle(h);
  if (!disk) {
    error = "refusing to write " + name + ": not a regular file";
    return false;
  }
  if (const int err = folder_problem(folder_of(name)); err != 0) return fail(error, name, err);
  t.kind = OutputTarget::Kind::replace;
  t.path = name;
  t.mode = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  t.leaf = leaf_of(name);
  return true;
}

bool same_file(const OutputTarget& a, const OutputTarget& b) {
  const bool a_new = a.kind == OutputTarget::Kind::create;
  const bool b_new = b.kind == OutputTarget::Kind::create;
  // One descriptor is one stream, whatever it leads to (a pipe or the console has no index).
  if (a.kind == OutputTarget::Kind::descriptor && b.kind == OutputTarget::Kind::descriptor &&
      a.descriptor == b.descriptor)
    return true;
  if (a.character_device && b.character_device) return false;
  // Devices have no index: one device is one name, whatever its case ("CON" and "con").
  if (a.kind == OutputTarget::Kind::in_place && b.kind == OutputTarget::Kind::in_place)
    return same_name(a.path, b.path);
  if (a_new != b_new || a.device != b.device || a.inode != b.inode) return false;
  if (a.kind == OutputTarget::Kind::descriptor && a.device == 0 && a.inode == 0) return false;  // a pipe or console
  if (a_new) return same_name(a.leaf, b.leaf);
  return true;
}

}  // namespace plat
