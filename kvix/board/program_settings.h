// kvix/board/program_settings.h: the settings one run of the board lives by,
// fixed by the command line and the front end, read by every later stage.
//
// Invariants after ParseCommandLine:
//  1. linePort == 0 exactly for a console session, and then lineSpeed == 0
//     and hangupAtLogout is false.
//  2. frontEndPort != 0 (run hook first) implies linePort == lineSpeed == 0
//     and an empty argBuffer until RunFrontEnd decided the line.
#pragma once

#include <cstdint>
#include <string>

namespace kvix::board {

inline constexpr std::size_t kDirTextLimit = 80;   // systemDir, startDir
inline constexpr std::size_t kArgBufferLimit = 79;  // argBuffer: 80 bytes with its NUL
inline constexpr std::uint32_t kRunLimitSeconds = 172800;  // two days
inline constexpr std::uint32_t kLoginPhaseSeconds = 900;

struct ProgramSettings {
  std::string systemDir;  // as the sysop wrote it ("C:\BBS", "/srv/board")
  std::string startDir;   // the current directory at start, restored at exit
  std::string argBuffer;  // -u name until the first login
  std::uint16_t linePort = 0;   // 1-based; 0 = console session
  std::uint32_t lineSpeed = 0;  // bits per second; 32 bits so 57600 and 115200 fit
  std::uint8_t frontEndPort = 0;
  bool hangupAtLogout = true;
  std::uint32_t externalLimit = 0;  // the latest end of any session of this run
  std::uint32_t sessionEnd = 0;     // the current session's end
  std::uint8_t sessionState = 0;    // 0 running, 1 logged out, 2 start over
};

// The one instance of the process.
ProgramSettings& Program();

}  // namespace kvix::board
