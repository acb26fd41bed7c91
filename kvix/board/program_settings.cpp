// kvix/board/program_settings.cpp: the one ProgramSettings of the process,
// never destroyed, so the exit handler still reads it.
#include "kvix/board/program_settings.h"

namespace kvix::board {

ProgramSettings& Program() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static ProgramSettings& settings = *new ProgramSettings();
  return settings;
}

}  // namespace kvix::board
