// lined/driver_log.cpp: appending the driver's dated event lines; each line is
// flushed as it is written, and a clock that cannot be read gives a line
// marked "(no clock)" rather than none.
#include "lined/driver_log.h"

#include <cstdio>
#include <iostream>

#include "platform/time/clock.h"

namespace lined {

DriverLog::DriverLog(const std::filesystem::path& path, bool alsoStderr)
    : out_(path, std::ios::app | std::ios::binary), alsoStderr_(alsoStderr) {}

void DriverLog::Write(std::string_view text) {
  char stamp[32] = "(no clock)";
  if (const auto t = platform::ToLocalTime(platform::NowSeconds())) {
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour,
                  t->minute, t->second);
  }
  out_ << stamp << ' ' << text << '\n';
  out_.flush();
  if (alsoStderr_) std::cerr << "lined: " << text << '\n';
}

}  // namespace lined
