// kvix/board/anonymous_name.cpp: the session's one anonymous name, empty (not
// anonymous) until "anonym" sets it.
#include "kvix/board/anonymous_name.h"

namespace kvix::board {

std::string& AnonymousName() {
  static std::string name;
  return name;
}

}  // namespace kvix::board
