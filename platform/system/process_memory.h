// platform/system/process_memory.h: the board process's own memory for the
// sysop's debug window: the room left to its stack (the stack limit less the
// stack in use, from getrlimit and /proc/self/status), its resident size and
// peak (from /proc/self/status and getrusage), and what the machine has free.
// Invariant: every field has a value; what cannot be read is 0.
#pragma once

#include <cstdint>

namespace platform {

struct ProcessMemory {
  std::uint64_t stackFreeBytes = 0;   // 0 also for an unlimited stack
  std::uint64_t residentBytes = 0;    // VmRSS
  std::uint64_t peakResidentBytes = 0;  // getrusage's maximum resident size
  std::uint64_t freeMemoryBytes = 0;  // the machine's available memory
};

ProcessMemory ReadProcessMemory();

}  // namespace platform
