// kvix/session/local_console.cpp: until the cell screen is attached the
// console is the program's standard output, which needs no set-up and no
// restoring.
#include "kvix/session/local_console.h"

namespace kvix::session {

void InitLocalConsole() {}
void OpenConsoleWindow() {}
void RestoreConsoleCursor() {}
void RestoreConsole() {}

}  // namespace kvix::session
