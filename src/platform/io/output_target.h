// output_target: what an output's name stands for: a new file, a file to replace, a device or pipe, a descriptor.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

// An output name resolved before anything is written to it.
struct OutputTarget {
  enum class Kind {
    create,      // no such file yet: written under a temporary name beside it, renamed into place
    replace,     // an existing regular file (or one a link leads to): the same, keeping its permission bits
    in_place,    // an existing device, FIFO or socket: opened and written directly
    descriptor,  // "-", /dev/stdout, /dev/fd/N, /proc/self/fd/N: the descriptor itself, written directly
  };
  Kind kind = Kind::create;
  std::string name;     // as given, for messages
  std::string path;     // create, replace: the file itself (past any links); in_place: what to open
  int descriptor = -1;  // descriptor: the open descriptor
  uint32_t mode = 0;    // replace: the permission bits to keep (on Windows, the file's attributes)
  // Which file this is: the file's device and inode (on Windows, its volume's serial number and its
  // index there); for create, its folder's and the name in it.
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string leaf;
  bool character_device = false;

  // Written under a temporary name and renamed into place.
  bool atomic() const { return kind == Kind::create || kind == Kind::replace; }
};

// Resolves `name` as an output. false with one line in `error` when it cannot be one: a folder,
// a missing or unwritable folder, a loop of links, a descriptor not open for writing, or a link
// or file that another user owns in a shared folder (sticky and world-writable, like /tmp).
bool resolve_output(const std::string& name, OutputTarget& target, std::string& error);

// Who chose an output's name: the person (resolve_output), or the program itself (resolve_made_up).
enum class Naming { given, made_up };

// Resolves a name the program made up (a frame's, a screenshot's, a fallback video's, the settings
// file): a new file, or a regular file replaced under that very name, never anything a link leads
// to. false with one line in `error` for a link, a folder, a device or FIFO, a file another user
// owns in a shared folder, or a folder that takes no new files.
bool resolve_made_up(const std::string& name, OutputTarget& target, std::string& error);

// Two outputs that would write the same file. Character devices (/dev/null twice) never clash.
bool same_file(const OutputTarget& a, const OutputTarget& b);

// How messages name an output: "standard output" for "-", otherwise the name as given.
std::string output_name(const std::string& name);
// "cannot write NAME: REASON", naming the output as given (never a temporary file).
std::string cannot_write(const std::string& name, int err);

// 0 when `dir` is a folder this user may create files in; otherwise why not (an errno value).
int folder_problem(const std::string& dir);

// The folder part of `path` ("." when there is none) and the name after the last separator ('/';
// on Windows '\\' too, and a drive's "C:").
std::string folder_of(const std::string& path);
std::string leaf_of(const std::string& path);

}  // namespace plat
