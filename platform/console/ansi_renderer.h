// platform/console/ansi_renderer.h: brings a terminal from the cells it shows
// to the cells of a ScreenBuffer, with ANSI sequences and UTF-8 glyphs.
//
// Attributes: foreground = low nibble (8-15 as the bright colours 90-97),
// background = bits 4-6, bit 7 = blink; PC colour numbers are mapped to ANSI
// order (blue 1 -> 4, red 4 -> 1, ...).
// Invariants:
//  1. After Render the terminal shows every cell of the screen that lies
//     inside the terminal's size, the cursor at the screen's cursor; only
//     cells that differ from what was shown are sent.
//  2. Columns and rows beyond the terminal's size are never written, so a
//     small window never wraps or scrolls the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/screen_buffer.h"

namespace platform {

class AnsiRenderer {
 public:
  AnsiRenderer(int rows, int terminalColumns, int terminalRows);

  // The terminal's contents are unknown (just entered, resized, or given
  // back by a child program): the next Render clears and draws everything.
  void Invalidate();
  void SetTerminalSize(int columns, int rows);

  // Appends the bytes to send; marks the screen's rows clean.
  void Render(ScreenBuffer& screen, std::string& out);

 private:
  void MoveTo(int column, int row, std::string& out);
  void UseAttr(std::uint8_t attr, std::string& out);
  void RenderCursor(const ScreenBuffer& screen, std::string& out);

  int rows_;
  int terminalColumns_, terminalRows_;
  std::vector<Cell> shown_;
  bool full_ = true;
  std::optional<std::uint8_t> attr_;              // last SGR sent
  std::optional<int> column_, row_;               // where the terminal's cursor is
  std::optional<CursorShape> shape_;              // last shape sent
};

}  // namespace platform
