// hook/connect_speed.cpp: finding the speed word after CONNECT in the table
// whose order gives the exit codes; a word not in the table is a call of
// unknown speed, never a failure.
#include "hook/connect_speed.h"

#include <array>
#include <charconv>

namespace hook {
namespace {

constexpr std::array<std::string_view, 19> kSpeedWords{
    "300",   "600",   "1200",  "1275",  "2400",  "4800",  "7200",  "9600",  "12000", "14400",
    "16800", "19200", "21600", "24000", "26400", "28800", "31200", "33600", "38400"};

}  // namespace

ConnectSpeed ParseConnectSpeed(std::string_view rest) {
  const std::size_t start = std::min(rest.find_first_not_of(' '), rest.size());
  rest.remove_prefix(start);
  const std::string_view word = rest.substr(0, std::min(rest.find_first_of(" /"), rest.size()));
  for (std::size_t i = 0; i < kSpeedWords.size(); ++i) {
    if (kSpeedWords[i] != word) continue;
    ConnectSpeed found;
    std::from_chars(word.data(), word.data() + word.size(), found.speed);
    found.index = static_cast<int>(i);
    return found;
  }
  return {};
}

}  // namespace hook
