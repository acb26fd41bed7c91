// hook/connect_speed.h: the speed word of a CONNECT response and the exit
// code that tells the board about the call.
// Invariant: exit codes 3-21 are the index in the table + 3, the same table
// the board reads back (300 bit/s = 3 ... 38400 bit/s = 21); 2 is a call whose
// speed word the table lacks (and also the local login).
#pragma once

#include <cstdint>
#include <string_view>

namespace hook {

inline constexpr int kExitUserBreak = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitLocalLogin = 2;
inline constexpr int kExitFirstSpeed = 3;

struct ConnectSpeed {
  std::uint32_t speed = 0;  // 0 when the word is not in the table
  int index = -1;           // -1 then
};

// `rest` is the response text after the CONNECT pattern: blanks are skipped
// and the word runs to the next blank or "/" ("2400/ARQ" gives 2400).
ConnectSpeed ParseConnectSpeed(std::string_view rest);

inline int ExitCodeFor(const ConnectSpeed& connect) { return connect.index + kExitFirstSpeed; }

}  // namespace hook
