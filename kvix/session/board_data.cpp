// kvix/session/board_data.cpp
#include "kvix/session/board_data.h"

namespace kvix::session {

// Keeps the one process-wide store object, built on first use, and opens or closes its text files;
// repeating either call does nothing.
BoardData& Board() {
  static BoardData board;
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

}  // namespace kvix::session
