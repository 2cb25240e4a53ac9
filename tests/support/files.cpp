// files: whole-file reads and fresh folders for the tests.
#include "files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

// Reads files whole, makes fresh folders and lists folders, with the byte and line readers built
// on read_file, which opens in binary so nothing is translated and gives empty text for an
// unreadable file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  const std::string text = read_file(path);
  return {text.begin(), text.end()};
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  // A closing line end adds no empty line: "a\n\nb\n" gives "a", "" and "b".
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> read_lines(const std::string& path) { return split_lines(read_file(path)); }

std::string fresh_folder(const std::string& name) {
  // The process id keeps test processes that run at the same time out of each other's folders.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("flamecube_" + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::vector<std::string> folder_names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified, so tests can compare the list only once it is sorted.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
