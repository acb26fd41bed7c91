// kvix/session/local_console.h: the start-up's and the exit handler's view of
// the sysop's console: set it up, put up the session window, and give the
// terminal back however the program ends.
#pragma once

namespace kvix::session {

void InitLocalConsole();
void OpenConsoleWindow();
void RestoreConsoleCursor();
void RestoreConsole();

}  // namespace kvix::session
