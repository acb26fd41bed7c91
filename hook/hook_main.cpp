// hook/hook_main.cpp: the call front end's command line.
//   hook [XXmX]   the third character of the argument selects the mode:
//                 "c" board, "e" locked console, "r" pick-up (see call_front_end.h)
// Files are those of the current directory (the system directory when the
// board or the operator's script starts it). KVIX_CONSOLE=headless keeps the
// console off the terminal (scripts and tests); without a terminal the
// screen's texts are also written to standard output.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "hook/call_front_end.h"
#include "hook/hook_console.h"

int main(int argc, char** argv) {
  std::optional<std::string_view> argument;
  if (argc > 1) argument = argv[1];
  platform::ConsoleOptions options;
  const char* consoleMode = std::getenv("KVIX_CONSOLE");
  options.headless = consoleMode != nullptr && std::string_view(consoleMode) == "headless";
  // The last lines (why the run ended) stay on the sysop's screen.
  options.alternateScreen = false;
  platform::Console console(options);
  hook::HookConsole hookConsole(console);
  // No terminal to show the screen: what it says goes to standard output.
  hookConsole.CopyToStandardOutput(console.headless());
  hook::FrontEndSetup setup;
  setup.mode = hook::StartModeOf(argument);
  return hook::RunHook(setup, hookConsole);
}
