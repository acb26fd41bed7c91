// kvix/board/line_checks.cpp: the start-up's refusals of a missing or too
// old line driver; each shows its message and ends the run with code 34.
#include "kvix/board/line_checks.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "kvix/board/board_line.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/line_adapter.h"
#include "kvix/board/quit.h"
#include "kvix/board/startup_output.h"

namespace kvix::board {
namespace {

constexpr std::size_t kDriverInfoSize = 19;
constexpr std::uint8_t kLowestRevision = 5;

[[noreturn]] void Refuse(std::string_view text, bool throughQuit) {
  ShowStartupLine(text);
  if (throughQuit) Quit(kExitNoDriver);
  std::exit(kExitNoDriver);
}

}  // namespace

void OpenLineOrQuit(std::uint16_t port, std::uint32_t speed, bool throughQuit) {
  if (BoardLine().OpenLine(port, speed) != platform::Line::kSignature)
    Refuse("Unable to find FOSSIL-driver", throughQuit);
  ConnectLineToOutput();
}

void CheckDriverOrQuit(bool throughQuit) {
  std::array<std::byte, kDriverInfoSize> info{};
  if (BoardLine().GetDriverInfo(info) != kDriverInfoSize)
    Refuse("Error while getting FOSSIL-info", throughQuit);
  // The third byte is the driver's major revision.
  if (static_cast<std::uint8_t>(info[2]) < kLowestRevision)
    Refuse("Wrong FOSSIL-version", throughQuit);
}

}  // namespace kvix::board
