// kvix/session/program_settings.cpp
#include "kvix/session/program_settings.h"

namespace kvix::session {

ProgramSettings& Program() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static ProgramSettings& settings = *new ProgramSettings();
  return settings;
}

}  // namespace kvix::session
