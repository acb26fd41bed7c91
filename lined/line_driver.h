// lined/line_driver.h: the resident line driver: its ports and its one loop.
//
// The driver owns the ports of "lined.cfg" in the system directory: for each
// telnet or serial port a socket "linedN.sock" for programs, plus the TCP
// listener or the device. It writes "lined.pid" (locked while it runs) and
// logs to "lined.log". A "lined.cfg" with a line it does not understand, or
// without a port that opens, stops it at the start with the reasons in the
// log, the last of them ending in "not started". It runs until SIGTERM,
// SIGINT or SIGHUP, or until its system directory is deleted, and then
// closes every call and removes its sockets.
#pragma once

#include <filesystem>

namespace lined {

struct DriverOptions {
  std::filesystem::path systemDir;
  bool foreground = false;  // stay attached to the terminal, log to stderr too
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAlreadyRunning = 3;

int RunDriver(const DriverOptions& options);

}  // namespace lined
