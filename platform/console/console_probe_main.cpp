// console_probe: a board-like screen on the console that shows each key's
// code, for trying the console on a real terminal (and for its tests).
// Keys: "w" opens the debug window, any key closes it; "b" rings the bell;
// "q" ends the program.
#include <cstdio>

#include "platform/console/bios_keys.h"
#include "platform/console/board_windows.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/status_line.h"

namespace {

constexpr int kDebugSlot = 2;

void ShowStatus(platform::Console& console) {
  platform::StatusValues values;
  values.userName = "Test Sysop";
  values.level = 10;
  values.minutesLeft = 65;
  values.lineSpeed = 38400;
  values.consoleKeysLocked = true;
  platform::Console::DeferPresent batch(console);
  platform::DrawStatusLine(console.windows(), platform::kStatusWindowSlot,
                           platform::kStatusSessionFields, values);
}

void ShowDebugWindow(platform::Console& console) {
  platform::WindowLayer& windows = console.windows();
  if (!windows.Create(kDebugSlot, platform::DebugWindowDefinition(), true)) return;
  windows.Printf("\n Conference %s #%d\r\n", "Test", 513);
  const auto key = console.ReadKey(-1);
  (void)key;
  windows.Close(kDebugSlot);
}

}  // namespace

int main() {
  platform::Console console({});
  if (!platform::StartBoardWindows(console.windows(), console.rows(), 0x07, 0x70)) return 1;
  ShowStatus(console);
  platform::WindowLayer& windows = console.windows();
  windows.PutString(platform::Cp437FromUtf8("Tangenter: åäö ÅÄÖ\r\n"));
  windows.PutString("console probe ready\r\n");
  for (;;) {
    const auto key = console.ReadKey(-1);
    if (!key) break;
    if (*key == 'q') break;
    windows.Printf("key %03X\r\n", *key);
    if (*key == 'w') ShowDebugWindow(console);
    if (*key == 'b') console.Bell();
  }
  platform::ShutDownBoardWindows(windows, console.screen());
  return 0;
}
