// kvix/session/board_line.cpp
#include "kvix/session/board_line.h"

#include <filesystem>

namespace kvix::session {

// Holds the program's single line object, created on first use, and reports whether its port is
// standard input/output.
platform::Line& BoardLine() {
  static platform::Line line{std::filesystem::path(".")};
  return line;
}

bool LineIsStandardOutput() {
  platform::FossilPort* port = BoardLine().Port();
  return port != nullptr && port->IsStdio();
}

}  // namespace kvix::session
