// platform/system/system_info.cpp: uname, /proc/cpuinfo, sysinfo and getrlimit.
#include "platform/system/system_info.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <fstream>

namespace platform {
namespace {

// Fills a SystemInfo from independent sources, so one that fails leaves only its own field at the
// default. The processor is set in two steps: the machine name first, then the CPU model over it
// if one was found.
std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
  }
  return {};
}

}  // namespace

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  struct utsname names {};
  if (::uname(&names) == 0) {
    info.kernelName = names.sysname;
    info.kernelRelease = names.release;
    info.processor = names.machine;
  }
  if (std::string model = CpuModel(); !model.empty()) info.processor = std::move(model);
  struct sysinfo memory {};
  // freeram counts units of mem_unit bytes. Widening before the multiplication matters where the
  // field is 32 bits: 1048576 units of 4096 bytes make 4294967296, one more than 32 bits hold.
  if (::sysinfo(&memory) == 0) info.freeMemoryBytes = static_cast<std::uint64_t>(memory.freeram) * memory.mem_unit;
  struct rlimit stack {};
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    info.stackLimitBytes = static_cast<std::uint64_t>(stack.rlim_cur);
  return info;
}

}  // namespace platform
