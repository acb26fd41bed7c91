// platform/console/screen_buffer.h: the console's text screen, as video memory
// held it: rows of 80 cells, each a code page 437 character and a PC text
// attribute, plus the hardware cursor.
// Invariants:
//  1. The screen is kColumns wide and rows() high for its whole life (the
//     geometry is read once at start, as the BIOS data area was).
//  2. Every write that changes a cell marks its row dirty; a renderer that
//     draws the dirty rows and clears the marks shows exactly the cells.
//  3. Writes outside the screen are dropped, never wrapped.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : std::uint8_t { Underline, Block, Hidden };

class ScreenBuffer {
 public:
  static constexpr int kColumns = 80;

  explicit ScreenBuffer(int rows);

  int rows() const { return rows_; }
  int columns() const { return kColumns; }

  // 0-based positions; out-of-range reads give a blank in attribute 07h.
  Cell At(int column, int row) const;
  void Put(int column, int row, Cell cell);
  void SetAttr(int column, int row, std::uint8_t attr);
  void Fill(int left, int top, int right, int bottom, Cell cell);  // inclusive
  // Moves rows top+1..bottom of the columns left..right up by one and fills
  // the freed bottom row with `blank`.
  void ScrollUp(int left, int top, int right, int bottom, Cell blank);

  void SetCursor(int column, int row);
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  void SetCursorShape(CursorShape shape) { cursorShape_ = shape; }
  CursorShape cursorShape() const { return cursorShape_; }

  bool RowDirty(int row) const { return dirty_[static_cast<std::size_t>(row)]; }
  void MarkAllDirty();
  void ClearDirty();

 private:
  bool Inside(int column, int row) const {
    return column >= 0 && column < kColumns && row >= 0 && row < rows_;
  }
  Cell& Ref(int column, int row) {
    return cells_[static_cast<std::size_t>(row * kColumns + column)];
  }

  int rows_;
  std::vector<Cell> cells_;
  std::vector<bool> dirty_;
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  CursorShape cursorShape_ = CursorShape::Underline;
};

}  // namespace platform
