// platform/file/lock_holder.cpp: /proc/locks read line by line; a line reads
// "N: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> 0 EOF", the device
// numbers in hexadecimal.
#include "platform/file/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::string ProgramName(int pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::optional<LockHolder> FindLockHolder(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  std::ostringstream wanted;
  wanted << std::hex << major(st.st_dev) << ':' << minor(st.st_dev) << ':' << std::dec << st.st_ino;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, where;
    fields >> number >> kind;
    if (kind != "FLOCK") continue;  // POSIX locks, and "->" lines of waiters
    fields >> advisory >> mode >> pid >> where;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // The kernel writes the device numbers with at least two digits.
    const auto first = where.find(':');
    const auto second = where.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    unsigned long maj = 0, min = 0;
    std::istringstream(where.substr(0, first)) >> std::hex >> maj;
    std::istringstream(where.substr(first + 1, second - first - 1)) >> std::hex >> min;
    std::ostringstream seen;
    seen << std::hex << maj << ':' << min << ':' << where.substr(second + 1);
    if (seen.str() != wanted.str()) continue;
    LockHolder holder;
    holder.pid = std::stoi(pid);
    holder.program = ProgramName(holder.pid);
    return holder;
  }
  return std::nullopt;
}

}  // namespace platform
