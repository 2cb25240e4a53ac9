// places: the POSIX side: the XDG base and user folders, and '/'.
#include "places.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace plat {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// A user-dirs.dirs value: "$HOME/yyy" or "/yyy", shell-quoted; nothing else is allowed there.
std::string user_dirs_value(const std::string& quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return "";
  std::string value;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
    value += quoted[i];
  }
  if (value.rfind("$HOME", 0) == 0) {
    const std::string home = env("HOME");
    return home.empty() ? "" : home + value.substr(5);
  }
  return value.empty() || value.front() != '/' ? "" : value;
}

// ${XDG_CONFIG_HOME:-~/.config}: a relative value is not one, as the XDG rules say.
std::string config_home() {
  std::string config = env("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') {
    const std::string home = env("HOME");
    if (home.empty()) return "";
    config = home + "/.config";
  }
  return config;
}

std::string configured_pictures() {
  std::string direct = env("XDG_PICTURES_DIR");
  if (!direct.empty()) return direct;
  const std::string config = config_home();
  if (config.empty()) return "";
  std::ifstream file(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  std::string found;
  while (std::getline(file, line))
    if (line.rfind(key, 0) == 0) found = user_dirs_value(line.substr(key.size()));
  return found;
}

}  // namespace

std::string user_folder(UserFolder which) {
  return which == UserFolder::settings ? config_home() : configured_pictures();
}

std::string settings_home_problem() {
  const std::string config = env("XDG_CONFIG_HOME");
  if (!config.empty() && config.front() == '/') return "";
  const std::string home = env("HOME");
  if (home.empty()) return "";
  // The settings' folders are made below the home folder, never in place of it.
  struct stat st {};
  const int err = ::stat(home.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err == 0) return "";
  return "HOME (" + home + ") is not a folder (" + std::strerror(err) + ")";
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace plat
