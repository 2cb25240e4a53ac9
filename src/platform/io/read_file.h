// read_file: the first bytes of an input file, read once into memory: a plain file, a FIFO, /dev/stdin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Reads up to `limit` bytes of `path` ("-": standard input) into `bytes` (fewer at the end of the file). false with
// errno set when it cannot be opened (open_failed) or read. A stop signal (SIGINT, SIGTERM,
// SIGHUP) ends a wait for a FIFO's writer or for more data: then false with errno EINTR.
bool read_file_head(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes, bool& open_failed);

}  // namespace plat
