// platform/process/bounded_program.h: running a program on input from
// outside (an archiver unpacking a received bundle) in a directory of its
// own, with bounds on what it may leave there.
//
// The program is executed directly (no shell), as RunProgram does, with
// its working directory set to `directory` and standard input from
// /dev/null (a question it asks is answered by the end of input).
// Invariants:
//  1. No file the program writes grows beyond `maxFileBytes` (the file size
//     limit of the child; going over ends it).
//  2. While it runs the directory is measured at every wake of the wait (at
//     least every `kMeasureEveryMs`); once it holds more than `maxEntries`
//     entries or `maxTotalBytes` bytes of files, the program is killed and
//     the result says so. The directory tree is measured without following
//     links.
//  3. RunBounded returns only after the child has ended and been reaped.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/process/run_program.h"

namespace platform {

inline constexpr int kMeasureEveryMs = 20;

struct OutputBounds {
  std::uint64_t maxFileBytes = 0;
  std::uint64_t maxTotalBytes = 0;
  std::uint64_t maxEntries = 0;
};

enum class BoundedEnd { kExited, kFailed, kOverBounds };

struct BoundedResult {
  BoundedEnd end = BoundedEnd::kFailed;
  int exitCode = -1;  // kExited: the program's exit code
};

// `command.program` is a path to the program file (not looked up on PATH).
BoundedResult RunBounded(const Command& command, const std::filesystem::path& directory,
                         const OutputBounds& bounds);

}  // namespace platform
