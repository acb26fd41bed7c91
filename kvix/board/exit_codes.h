// kvix/board/exit_codes.h: the board's exit codes, the contract with the
// operator's batch loop (which starts hook, kvix and toss by these values).
#pragma once

namespace kvix::board {

inline constexpr int kExitShutdown = 0;         // "Shutdown" said yes; also hook's 0
inline constexpr int kExitSessionEnded = 2;     // the normal code after every call
inline constexpr int kExitRepaired = 3;         // an interrupted run was repaired
inline constexpr int kExitLoginFailed = 4;
inline constexpr int kExitFatal = 16;           // file failure, bad hook code
inline constexpr int kExitNoDirectory = 32;     // system directory, or hook would not run
inline constexpr int kExitBadStore = 33;        // missing, wrong version, maintained
inline constexpr int kExitNoDriver = 34;        // line driver missing or too old
inline constexpr int kExitCommandLine = 37;     // command-line error or -?
inline constexpr int kExitAlreadyRunning = 38;  // "KVIX.LCK" exists

}  // namespace kvix::board
