// kvix/board/board_data.cpp: the one BoardData of the process, and the
// opening and closing of its text store; textFiles is set exactly while the
// four files are open, so opening twice or closing twice changes nothing.
#include "kvix/board/board_data.h"

namespace kvix::board {

BoardData& Board() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static BoardData& board = *new BoardData();
  return board;
}

void OpenTextStore() {
  BoardData& board = Board();
  if (board.textFiles != nullptr) return;
  board.texts.OpenTextFiles();
  board.textFiles = &board.texts;
}

void CloseTextStore() {
  BoardData& board = Board();
  if (board.textFiles == nullptr) return;
  board.texts.CloseTextFiles();
  board.textFiles = nullptr;
}

}  // namespace kvix::board
