// When the logged-in user's session began (stored seconds), for what is shown
// of the running session below the session room, such as the logged-in time in
// a user's status. What holds in it is stated in session_start.h.
#include "kvix/board/session_start.h"

namespace kvix::board {

std::uint32_t& SessionStartTime() {
  static std::uint32_t start = 0;
  return start;
}

}  // namespace kvix::board
