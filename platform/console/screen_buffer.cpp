// platform/console/screen_buffer.cpp: cell storage with dirty rows.
// Every write that changes a cell marks its row dirty; a write outside the
// screen is dropped.
#include "platform/console/screen_buffer.h"

#include <algorithm>
#include <cassert>

namespace platform {

// Each row starts dirty, so the first drawing covers the whole screen. 25 rows give 2000 cells,
// all blank in attribute 07h.
ScreenBuffer::ScreenBuffer(int rows)
    : rows_(rows),
      cells_(static_cast<std::size_t>(rows * kColumns)),
      dirty_(static_cast<std::size_t>(rows), true) {
  assert(rows > 0 && "a screen has at least one row");
}

Cell ScreenBuffer::At(int column, int row) const {
  // The column needs its own check: column 80 of row 0 has index 80, which is column 0 of row 1.
  if (!Inside(column, row)) return Cell{};
  return cells_[static_cast<std::size_t>(row * kColumns + column)];
}

void ScreenBuffer::Put(int column, int row, Cell cell) {
  if (!Inside(column, row)) return;
  Cell& target = Ref(column, row);
  // Rewriting the same cell leaves the row's mark as it was, so unchanged text causes no redraw.
  if (target == cell) return;
  target = cell;
  dirty_[static_cast<std::size_t>(row)] = true;
}

void ScreenBuffer::SetAttr(int column, int row, std::uint8_t attr) {
  // Ref() checks nothing, so the position is tested before the character is read.
  if (!Inside(column, row)) return;
  Put(column, row, Cell{Ref(column, row).ch, attr});
}

void ScreenBuffer::Fill(int left, int top, int right, int bottom, Cell cell) {
  // Clipping both ends keeps the loops within the screen; a rectangle with its edges reversed
  // fills nothing.
  for (int row = std::max(top, 0); row <= std::min(bottom, rows_ - 1); ++row)
    for (int column = std::max(left, 0); column <= std::min(right, kColumns - 1); ++column)
      Put(column, row, cell);
}

void ScreenBuffer::ScrollUp(int left, int top, int right, int bottom, Cell blank) {
  // Top to bottom, so each row is read before it is overwritten; the other way the bottom row
  // would be copied into all of them. With top equal to bottom nothing moves and the row is just
  // blanked.
  for (int row = top; row < bottom; ++row)
    for (int column = left; column <= right; ++column) Put(column, row, At(column, row + 1));
  Fill(left, bottom, right, bottom, blank);
}

void ScreenBuffer::SetCursor(int column, int row) {
  // The cursor is moved to the nearest edge, not dropped as a write is: column 80 becomes 79.
  cursorColumn_ = std::clamp(column, 0, kColumns - 1);
  cursorRow_ = std::clamp(row, 0, rows_ - 1);
}

void ScreenBuffer::MarkAllDirty() { std::fill(dirty_.begin(), dirty_.end(), true); }
void ScreenBuffer::ClearDirty() { std::fill(dirty_.begin(), dirty_.end(), false); }

}  // namespace platform
