// kvix/session/screen_program.cpp: a screen's program line run by the
// board's program runner: not along the PATH (a bare name is the system
// directory's), in a private working directory that holds its drop files.
#include "kvix/session/screen_program.h"

#include "kvix/external/call_program.h"

namespace kvix::session {

int RunScreenProgram(std::string_view commandString) {
  return external::CallDOS(commandString, /*searchPath=*/false);
}

}  // namespace kvix::session
