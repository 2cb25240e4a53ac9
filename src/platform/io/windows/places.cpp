// places: the Windows side: %APPDATA% for settings, the Pictures known folder, backslashes.
#include "../places.h"

#include <windows.h>
// This needs windows.h first.
#include <shlobj.h>

#include "wide.h"

namespace plat {

namespace {

std::string known_folder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = win::narrow(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::string user_folder(UserFolder which) {
  if (which == UserFolder::settings) {
    // %APPDATA% as the environment says, which is where people and their scripts look.
    if (const wchar_t* appdata = _wgetenv(L"APPDATA"); appdata != nullptr && *appdata != L'\0')
      return win::narrow(appdata);
    return known_folder(FOLDERID_RoamingAppData);
  }
  return known_folder(FOLDERID_Pictures);
}

std::string settings_home_problem() { return ""; }  // the roaming application data is made when missing

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  return last == '\\' || last == '/' || last == ':' ? folder + name : folder + "\\" + name;
}

}  // namespace plat
