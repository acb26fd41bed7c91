// platform/system/process_memory.cpp: /proc/self/status and /proc/meminfo
// read line by line for the "Vm..." and "MemAvailable" figures (in kB).
#include "platform/system/process_memory.h"

#include <sys/resource.h>

#include <charconv>
#include <fstream>
#include <string>
#include <string_view>

namespace platform {
namespace {

// The kB figure of the line starting with `key`, in bytes; 0 when missing.
std::uint64_t KilobytesOf(const char* file, std::string_view key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::size_t at = key.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    std::uint64_t kilobytes = 0;
    const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), kilobytes);
    return ec == std::errc() ? kilobytes * 1024 : 0;
  }
  return 0;
}

}  // namespace

ProcessMemory ReadProcessMemory() {
  ProcessMemory m;
  const std::uint64_t stackUsed = KilobytesOf("/proc/self/status", "VmStk:");
  struct rlimit stack {};
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > stackUsed)
    m.stackFreeBytes = stack.rlim_cur - stackUsed;
  m.residentBytes = KilobytesOf("/proc/self/status", "VmRSS:");
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) m.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
  m.freeMemoryBytes = KilobytesOf("/proc/meminfo", "MemAvailable:");
  return m;
}

}  // namespace platform
