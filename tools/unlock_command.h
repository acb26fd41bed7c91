// tools/unlock_command.h: `kvixsetup unlock DIR`, what brings the board back
// after a crash: "KVIX.LCK" (and "maint.lck") left by a program that was
// killed are removed, each only while no live process holds its lock.
//
// Invariants:
//  1. A lock file whose lock is held is never removed; the refusal names the
//     program and its process id, and the exit code is 1.
//  2. "dirty.lck" is never removed: the board's next start repairs the store.
//  3. "maint.lck" stays while an interrupted maintenance run's staging
//     directories are there: only `kvixsetup maint` may finish or undo it.
//  4. Exit code 0 when nothing that blocks a start is left (also when there
//     was nothing to remove); every removal is said on the output.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

int UnlockCommand(const std::filesystem::path& dir, std::string& out, std::string& err);

}  // namespace tools
