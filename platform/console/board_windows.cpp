// platform/console/board_windows.cpp: the main window, the status line and
// the board's temporary windows.
#include "platform/console/board_windows.h"

namespace platform {
namespace {

// Sets up and takes down a main window above a one-row status line, and supplies the definitions
// of two temporary windows. Window rows count from 1, so a 25-row screen has its status line on
// row 25 and the main window ending on row 24, while the screen's cursor rows count from 0. If the
// second window cannot be created, the first is closed again.
std::uint8_t RowNumber(int row) { return static_cast<std::uint8_t>(row); }

}  // namespace

bool StartBoardWindows(WindowLayer& windows, int screenRows, std::uint8_t mainAttr,
                       std::uint8_t statusAttr) {
  // Two windows need two rows, and RowNumber's cast would turn 256 into 0.
  if (screenRows < 2 || screenRows > 255) return false;
  WindowDefinition status;
  status.top = status.bottom = RowNumber(screenRows);
  status.textAttr = statusAttr;
  status.flags = kWindowClearOnShow;
  WindowDefinition main;
  main.bottom = RowNumber(screenRows - 1);
  main.textAttr = mainAttr;
  main.flags = kWindowClearOnShow;
  if (!windows.Create(kStatusWindowSlot, status, true)) return false;
  if (windows.Create(kMainWindowSlot, main, true)) return true;
  windows.Close(kStatusWindowSlot);
  return false;
}

void ShutDownBoardWindows(WindowLayer& windows, ScreenBuffer& screen) {
  if (windows.Activate(kStatusWindowSlot)) {
    // SetAttr and Clear name no slot, so they must follow the Activate.
    windows.SetAttr(0x07);
    windows.Clear();
  }
  windows.Close(kMainWindowSlot);
  windows.Close(kStatusWindowSlot);
  screen.SetCursor(0, screen.rows() - 1);
}

WindowDefinition TextScreenWindowDefinition(int screenRows) {
  WindowDefinition d;
  // The height is not checked here and must already fit eight bits.
  d.bottom = RowNumber(screenRows);
  d.textAttr = 0x07;
  d.flags = kWindowClearOnShow | kWindowSaveUnder;
  return d;
}

WindowDefinition DebugWindowDefinition() {
  WindowDefinition d;
  d.left = 10;
  d.top = 7;
  d.right = 70;
  d.bottom = 17;
  d.textAttr = 0x1F;
  d.frameAttr = 0x1F;
  d.titleAttr = 0x4F;
  d.titlePosition = kTitleLeft;
  d.frameStyle = kFrameSingle;
  d.flags = kWindowClearOnShow | kWindowSaveUnder | kWindowFrame | kWindowShadow;
  d.title = " Debug ";
  return d;
}

}  // namespace platform

