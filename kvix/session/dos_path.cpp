// kvix/session/dos_path.cpp
#include "kvix/session/dos_path.h"

#include <string>

namespace kvix::session {

// Turns a DOS directory setting into a local path: "C:\BBS\LOG" becomes "/BBS/LOG", and a bare
// "C:" becomes ".".
std::filesystem::path DirectorySetting(std::string_view setting) {
  if (setting.size() >= 2 && setting[1] == ':') setting.remove_prefix(2);
  std::string path(setting);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty()) return ".";
  return path;
}

}  // namespace kvix::session
