// lined/driver_log.h: "lined.log" in the system directory, one dated line per
// event (start, stop, connect, hang-up with the caller's address). Lines are
// flushed at once so a killed driver leaves its last events behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace lined {

class DriverLog {
 public:
  DriverLog(const std::filesystem::path& path, bool alsoStderr);
  void Write(std::string_view text);
  // A driver gone to the background says no more on the error output.
  void StopStderr() { alsoStderr_ = false; }

 private:
  std::ofstream out_;
  bool alsoStderr_;
};

}  // namespace lined
