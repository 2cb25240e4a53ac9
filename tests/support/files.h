// files: the tests' one way of reading a file whole (as text, as bytes, as lines), and their folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// The file's contents; empty when it cannot be read.
std::string read_file(const std::string& path);
std::vector<uint8_t> read_bytes(const std::string& path);
// Its lines, without their line ends.
std::vector<std::string> read_lines(const std::string& path);
std::vector<std::string> split_lines(const std::string& text);

// A fresh, empty folder under the test's temporary folder.
std::string fresh_folder(const std::string& name);

// The names in `dir`, sorted.
std::vector<std::string> folder_names(const std::string& dir);

}  // namespace testing_support
