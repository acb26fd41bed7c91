// platform/system/system_info.h: what the running machine is, for the
// board's system information: the kernel (uname), the processor (the model
// line of /proc/cpuinfo, else the machine name), free memory (sysinfo) and
// the room the process's stack may grow to (its resource limit).
// Invariant: every field has a value; what cannot be found reads as empty
// text or 0, never as a failure.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SystemInfo {
  std::string kernelName;     // "Linux"
  std::string kernelRelease;  // "6.1.0-18-amd64"
  std::string processor;      // "Intel(R) Xeon(R) ..." or "x86_64"
  std::uint64_t freeMemoryBytes = 0;
  std::uint64_t stackLimitBytes = 0;  // 0: unlimited or unknown
};

SystemInfo ReadSystemInfo();

}  // namespace platform
