// kvix/session/screen_program.cpp: a screen's program line run by the
// board's program runner, in the system directory the board runs in.
#include "kvix/session/screen_program.h"

#include <filesystem>
#include <system_error>

#include "kvix/external/call_program.h"

namespace kvix::session {

int RunScreenProgram(std::string_view commandString) {
  std::error_code ignored;
  return external::CallProgram(commandString, std::filesystem::current_path(ignored));
}

}  // namespace kvix::session
