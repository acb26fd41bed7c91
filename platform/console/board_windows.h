// platform/console/board_windows.h: the windows the board keeps on its
// console: the main window (the session echo) over the status line, plus the
// definitions of the windows it opens for a while.
// Invariant: between StartBoardWindows and ShutDownBoardWindows slot 0 is the
// main window (rows 1 to rows-1) and slot 1 the status line (the last row),
// and the main window is active unless a caller activated another.
#pragma once

#include <cstdint>

#include "platform/console/screen_buffer.h"
#include "platform/console/window_layer.h"

namespace platform {

inline constexpr int kMainWindowSlot = 0;
inline constexpr int kStatusWindowSlot = 1;

// Creates the status window, then the main window, which becomes active.
// mainAttr and statusAttr are the colour values of colour slots 0 and 4.
// False when the screen has fewer than two rows or the slots are taken.
[[nodiscard]] bool StartBoardWindows(WindowLayer& windows, int screenRows, std::uint8_t mainAttr,
                                     std::uint8_t statusAttr);

// At exit: the status line cleared in attribute 07h, both windows closed, the
// cursor at the start of the status line.
void ShutDownBoardWindows(WindowLayer& windows, ScreenBuffer& screen);

// Full-screen text display: rows 1 to rows, attribute 07h, cleared, screen saved.
WindowDefinition TextScreenWindowDefinition(int screenRows);
// The sysop's debug window: columns 10-70, rows 7-17, " Debug " at the left.
WindowDefinition DebugWindowDefinition();

}  // namespace platform
