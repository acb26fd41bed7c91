// kvix/parser/line_input.cpp: the terminal layer's input interface answered by
// the board's key wait and dialogues, and the wiring of that wait to the
// caller's line and the sysop's console.
#include "kvix/parser/line_input.h"

#include "kvix/parser/board_key_devices.h"
#include "kvix/parser/clock_checks.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_wait.h"
#include "kvix/board/board_line.h"
#include "kvix/board/local_console.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/bios_keys.h"

namespace kvix::parser {

bool LineInput::KeyWaiting() { return parser::KeyWaiting() != 0; }
int LineInput::GetKey() { return parser::GetKey(); }
int LineInput::YesNo(std::string_view question, int defaultAnswer, int kind) {
  return parser::YesNo(question, defaultAnswer, kind);
}
int LineInput::ChooseItem(std::span<const char* const> items, int defaultIndex, std::string_view label) {
  return parser::ChooseItem(items, defaultIndex, label);
}
int LineInput::AskNumber(std::string_view prompt, int value) { return parser::AskNumber(prompt, value); }
unsigned LineInput::EditInt(unsigned current, unsigned lowest, unsigned highest, std::string_view prompt) {
  return parser::EditInt(current, lowest, highest, prompt);
}

void AttachBoardInput() {
  static BoardKeyDevices devices(board::BoardLine());
  static LineInput input;
  devices.AttachConsole(board::LocalConsole());
  KeyWait& wait = ProcessKeyWait();
  wait.Attach(&devices);
  InstallBoardKeyWaitHooks();
  // Until the sysop keys have their own handler, the console's cursor and
  // function keys act as the caller's editing keys and the rest do nothing.
  if (!wait.Hooks().consoleKeyHandler)
    wait.Hooks().consoleKeyHandler = [](std::uint16_t key) {
      return static_cast<int>(platform::keys::CallerCodeOfConsoleKey(key).value_or(0));
    };
  terminal::ProcessOutput().AttachInput(&input);
}

}  // namespace kvix::parser
