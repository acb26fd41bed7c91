// kvix/board/anonymous_name.h: the name the session's user writes under in
// anonymous conferences, set by "anonym". Empty: not anonymous. It belongs
// to the session and is forgotten at every login (ResetReadingSession).
#pragma once

#include <string>

namespace kvix::board {

std::string& AnonymousName();

}  // namespace kvix::board
