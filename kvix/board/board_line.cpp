// kvix/board/board_line.cpp: the one caller's line of the process, talking
// to the line driver in the current (system) directory.
#include "kvix/board/board_line.h"

#include <filesystem>

namespace kvix::board {

platform::Line& BoardLine() {
  static platform::Line line{std::filesystem::path(".")};
  return line;
}

bool LineIsStandardOutput() {
  platform::FossilPort* port = BoardLine().Port();
  return port != nullptr && port->IsStdio();
}

}  // namespace kvix::board
