// kvix/board/dos_path.cpp: a DOS-style directory setting as a path here:
// the drive dropped, backslashes made slashes, empty meaning ".".
#include "kvix/board/dos_path.h"

#include <string>

namespace kvix::board {

std::filesystem::path DirectorySetting(std::string_view setting) {
  if (setting.size() >= 2 && setting[1] == ':') setting.remove_prefix(2);
  std::string path(setting);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty()) return ".";
  return path;
}

}  // namespace kvix::board
