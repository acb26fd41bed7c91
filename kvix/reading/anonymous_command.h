// kvix/reading/anonymous_command.h: "(Bli) anonym": takes or drops the
// session's anonymous name (kvix/board/anonymous_name.h). A name is taken
// only when it is made of the name characters and is no user's name, so an
// anonymous text can never pass for a user's own.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvix::reading {

// An empty name drops a name already taken, or asks for one.
void SetAnonymous(std::string_view name);

void AnonymousCommand(std::uint16_t arg);

}  // namespace kvix::reading
