// platform/line/driver_process.h: what a resident driver needs of the system:
// a locked pid file that says it is running, detaching from the terminal,
// termination signals delivered as a readable descriptor, and noticing that
// its system directory has been deleted.
// Invariant: while a DriverPidFile exists, its file is locked by this process,
// so "is the driver running" is "is the file locked", never a stale pid.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/line/descriptor.h"

namespace platform {

class DriverPidFile {
 public:
  // Locks and writes the pid file; nullopt with *runningPid when another
  // process holds it.
  static std::optional<DriverPidFile> Acquire(const std::filesystem::path& path, long* runningPid);
  // Rewrites the pid (after the fork that detached the driver).
  void WritePid();
  DriverPidFile(DriverPidFile&&) = default;
  DriverPidFile& operator=(DriverPidFile&&) = default;
  ~DriverPidFile();

 private:
  DriverPidFile(std::filesystem::path path, Descriptor fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::filesystem::path path_;
  Descriptor fd_;
};

// The system directory as the driver found it at start. Removed() turns true
// once the directory itself has been deleted (a rename leaves it false): its
// sockets are gone with it, so no program can reach the driver any more.
class DirectoryHandle {
 public:
  explicit DirectoryHandle(const std::filesystem::path& dir);
  bool Removed() const;

 private:
  Descriptor fd_;
};

// The pid of the process holding the pid file's lock, if any.
std::optional<long> RunningDriverPid(const std::filesystem::path& path);

// SIGTERM, SIGINT and SIGHUP become readable on the returned descriptor;
// SIGPIPE is ignored (a vanished peer is seen as a write result).
Descriptor TerminationSignals();
// Reads one pending signal number from TerminationSignals' descriptor (0: none).
int ReadSignal(int fd);

// Forks into the background: the parent waits until the child calls
// DetachDone (or dies) and then exits with 0 (ready) or 1.
// Returns in the child only; stdin and stdout become /dev/null, stderr only
// at DetachDone, so that the reason a start fails reaches whoever started it.
void Detach();
void DetachDone(bool ready);

long ProcessId();
// Asks process `pid` to end (SIGTERM); false when there is no such process.
bool AskToEnd(long pid);

}  // namespace platform
