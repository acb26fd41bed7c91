// lined/lined_main.cpp: the line driver's command line.
//   lined [-f] [-d DIR]    start (in the background unless -f); DIR defaults to $KVIX, else "."
//   lined --status [-d DIR] exit 0 and print the pid when running, else exit 1
//   lined --stop [-d DIR]   end a running driver and wait for it
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "lined/line_driver.h"
#include "platform/line/driver_process.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace {

int Status(const std::filesystem::path& dir) {
  const auto pid = platform::RunningDriverPid(dir / "lined.pid");
  if (!pid) {
    std::cout << "lined: not running\n";
    return lined::kExitFailed;
  }
  std::cout << "lined: running, pid " << *pid << "\n";
  return lined::kExitOk;
}

int Stop(const std::filesystem::path& dir) {
  const auto pidPath = dir / "lined.pid";
  const auto pid = platform::RunningDriverPid(pidPath);
  if (!pid) return lined::kExitOk;
  if (!platform::AskToEnd(*pid)) return lined::kExitFailed;
  const auto until = platform::Deadline::After(5000);
  while (platform::RunningDriverPid(pidPath) && !until.Expired()) platform::Delay(50);
  return platform::RunningDriverPid(pidPath) ? lined::kExitFailed : lined::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  lined::DriverOptions options;
  const char* kvix = std::getenv("KVIX");
  options.systemDir = kvix != nullptr && *kvix != '\0' ? kvix : ".";
  enum class Mode { kRun, kStatus, kStop } mode = Mode::kRun;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-f") options.foreground = true;
    else if (arg == "-d" && i + 1 < argc) options.systemDir = argv[++i];
    else if (arg == "--status") mode = Mode::kStatus;
    else if (arg == "--stop") mode = Mode::kStop;
    else {
      std::cerr << "usage: lined [-f] [-d DIR] | --status [-d DIR] | --stop [-d DIR]\n";
      return lined::kExitUsage;
    }
  }
  std::error_code ec;
  options.systemDir = std::filesystem::absolute(options.systemDir, ec);
  switch (mode) {
    case Mode::kStatus: return Status(options.systemDir);
    case Mode::kStop: return Stop(options.systemDir);
    case Mode::kRun: break;
  }
  return lined::RunDriver(options);
}
