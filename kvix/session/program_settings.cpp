// kvix/session/program_settings.cpp
#include "kvix/session/program_settings.h"

namespace kvix::session {

ProgramSettings& Program() {
  static ProgramSettings settings;
  return settings;
}

}  // namespace kvix::session
