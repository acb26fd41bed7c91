// kvix/board/anonymous_name.cpp
#include "kvix/board/anonymous_name.h"

namespace kvix::board {

std::string& AnonymousName() {
  static std::string name;
  return name;
}

}  // namespace kvix::board
