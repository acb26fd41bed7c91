// kvix/board/board_line.cpp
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
