// platform/console/ansi_renderer.cpp: the cell diff and its escape sequences.
// A cell is sent only when it differs from what the terminal was last sent,
// and nothing is written beyond the terminal's size.
#include "platform/console/ansi_renderer.h"

#include <algorithm>
#include <array>

#include "platform/console/cp437.h"

namespace platform {
namespace {

// Turns a screen buffer into the bytes that update a terminal, by comparing cells with a record of
// what was last sent. Render walks the dirty rows and for a differing cell calls MoveTo and
// UseAttr, which add nothing when the terminal is already in the wanted state. This holds only
// while the remembered position, attribute and shape match the terminal, so a full redraw forgets
// all three first.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// The record spans the full screen width whatever the terminal's size, so a cell's index survives
// a resize.
AnsiRenderer::AnsiRenderer(int rows, int terminalColumns, int terminalRows)
    : rows_(rows),
      terminalColumns_(terminalColumns),
      terminalRows_(terminalRows),
      shown_(static_cast<std::size_t>(rows * ScreenBuffer::kColumns)) {}

void AnsiRenderer::Invalidate() { full_ = true; }

void AnsiRenderer::SetTerminalSize(int columns, int rows) {
  terminalColumns_ = columns;
  terminalRows_ = rows;
  full_ = true;
}

// An empty optional equals no number, so a forgotten position forces a move. Sequences count from
// 1: column 9, row 1 gives ESC[2;10H.
void AnsiRenderer::MoveTo(int column, int row, std::string& out) {
  if (column_ == column && row_ == row) return;
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  column_ = column;
  row_ = row;
}

// The leading 0 clears an earlier blink, which is otherwise only switched on. 0xCF gives 7 + 90 =
// 97, 1 + 40 = 41, and blink.
void AnsiRenderer::UseAttr(std::uint8_t attr, std::string& out) {
  if (attr_ == attr) return;
  const int fg = kAnsiColour[attr & 7] + ((attr & 0x08) ? 90 : 30);
  const int bg = kAnsiColour[(attr >> 4) & 7] + 40;
  out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg);
  if (attr & 0x80) out += ";5";
  out += "m";
  attr_ = attr;
}

void AnsiRenderer::RenderCursor(const ScreenBuffer& screen, std::string& out) {
  const CursorShape shape = screen.cursorShape();
  if (shape_ != shape) {
    if (shape == CursorShape::Hidden) out += "\x1b[?25l";
    if (shape == CursorShape::Underline) out += "\x1b[3 q\x1b[?25h";  // the PC's blinking underline
    if (shape == CursorShape::Block) out += "\x1b[1 q\x1b[?25h";
    shape_ = shape;
  }
  const int column = std::min(screen.cursorColumn(), terminalColumns_ - 1);
  const int row = std::min(screen.cursorRow(), terminalRows_ - 1);
  MoveTo(std::max(column, 0), std::max(row, 0), out);
}

void AnsiRenderer::Render(ScreenBuffer& screen, std::string& out) {
  const bool full = full_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
    attr_.reset();
    column_.reset();
    row_.reset();
    shape_.reset();
    full_ = false;
  }
  const int columns = std::min(ScreenBuffer::kColumns, terminalColumns_);
  const int rows = std::min(rows_, terminalRows_);
  for (int row = 0; row < rows; ++row) {
    if (!full && !screen.RowDirty(row)) continue;
    for (int column = 0; column < columns; ++column) {
      const Cell cell = screen.At(column, row);
      Cell& shown = shown_[static_cast<std::size_t>(row * ScreenBuffer::kColumns + column)];
      if (!full && shown == cell) continue;
      MoveTo(column, row, out);
      UseAttr(cell.attr, out);
      AppendUtf8(Cp437ToUnicode(cell.ch), out);
      shown = cell;
      // At the right margin the terminal's cursor position is not to be trusted.
      if (column + 1 < terminalColumns_) column_ = column + 1;
      else column_.reset();
    }
  }
  // Rows below the terminal's edge are marked clean unsent; SetTerminalSize asks for a full
  // redraw, so they appear once there is room.
  screen.ClearDirty();
  RenderCursor(screen, out);
}

}  // namespace platform
