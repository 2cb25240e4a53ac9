// files: names as paths, error texts, and the few file calls made outside AtomicFile, written once per system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace plat {

// The program's strings are UTF-8 on every system: a name as a path, and a path as a name.
std::filesystem::path file_path(const std::string& utf8);
std::string path_text(const std::filesystem::path& path);

// What went wrong, in the system's words: strerror's text, or on Windows the system's own message
// for a failure errno has no name for (a file another program holds open, say).
std::string error_text(int err);

// errno for a write that failed as the system tells it: on Windows the C runtime says "Invalid
// argument" for a reader that went away, which is a broken pipe.
int write_error(int err);

// Creates `path` empty, never over anything already there (a file, a link, a folder), so that
// nothing else takes the name. false with errno set (EEXIST: the name is taken).
bool create_new_file(const std::string& path);
// Makes the folder `path`, one level (its parent must be there); true too when a folder of that
// name is there already. false with errno set.
bool make_folder(const std::string& path);
// Whether anything has the name `path`: a file, a folder, a link (itself, wherever it leads).
bool name_taken(const std::string& path);
// Removes the file `path`; errno is left as it was.
void remove_file(const std::string& path);

// What lies at a name the program reads and may later replace (its settings file), looked at
// without following a link and without waiting on a FIFO or device.
struct FoundFile {
  bool exists = false;     // anything has the name (a link to nothing too)
  bool link = false;       // the name itself is a link
  bool regular = false;    // what it names is a regular file, read into `text`
  bool others = false;     // another user's file
  bool read_only = false;  // one this user may not write
  std::string text;        // its first `limit` bytes
  std::string why;         // why it is not a regular file that could be read, when it exists
};
FoundFile examine_file(const std::string& path, std::size_t limit);

// An open descriptor's size in bytes (-1 with errno set); reading at `offset` without moving the
// descriptor's position (the bytes read, 0 at the end, -1 with errno set); its data made durable.
int64_t descriptor_size(int fd);
int64_t read_at(int fd, void* data, std::size_t size, int64_t offset);
bool sync_descriptor(int fd);

}  // namespace plat
