// places: where this system keeps a user's settings and pictures, and how it joins a folder and a name.
#pragma once

#include <string>

namespace plat {

enum class UserFolder {
  settings,  // ${XDG_CONFIG_HOME:-~/.config}; Windows: %APPDATA% (the roaming application data)
  pictures,  // $XDG_PICTURES_DIR, else user-dirs.dirs' XDG_PICTURES_DIR; Windows: the Pictures known folder
};

// The folder, or "" when the system names none (no home, no such setting).
std::string user_folder(UserFolder which);

// Why the settings' folder cannot be had at all, as one phrase: the folder it would be made below is
// no folder (POSIX: HOME names none, and XDG_CONFIG_HOME points nowhere else), and nothing is to be
// made in its place. "" when it can.
std::string settings_home_problem();

// `folder` and `name` with this system's separator between them.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace plat
