// kvix/session/board_line.cpp
#include "kvix/session/board_line.h"

#include <filesystem>

namespace kvix::session {

platform::Line& BoardLine() {
  static platform::Line line{std::filesystem::path(".")};
  return line;
}

}  // namespace kvix::session
