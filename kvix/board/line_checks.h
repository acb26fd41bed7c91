// kvix/board/line_checks.h: opening the caller's line and checking its
// driver, with the start-up's messages and exit code 34.
#pragma once

#include <cstdint>

namespace kvix::board {

// "Unable to find FOSSIL-driver" when the driver does not answer for the port.
void OpenLineOrQuit(std::uint16_t port, std::uint32_t speed, bool throughQuit);
// "Error while getting FOSSIL-info" / "Wrong FOSSIL-version" (below revision 5).
void CheckDriverOrQuit(bool throughQuit);

}  // namespace kvix::board
