// kvix/board/session_start.cpp
#include "kvix/board/session_start.h"

namespace kvix::board {

std::uint32_t& SessionStartTime() {
  static std::uint32_t start = 0;
  return start;
}

}  // namespace kvix::board
