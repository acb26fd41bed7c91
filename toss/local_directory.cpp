// toss/local_directory.cpp: directory settings written DOS-style.
#include "toss/toss_context.h"

namespace toss {

std::string LocalDirectory(std::string_view setting) {
  std::string dir(setting);
  if (dir.size() >= 2 && dir[1] == ':') dir.erase(0, 2);
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace toss
