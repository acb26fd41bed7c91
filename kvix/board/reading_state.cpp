// kvix/board/reading_state.cpp: the session's one ReadingState; a queue
// whose last entry is taken is empty again, and ResetReading empties the
// comment stack and the queues, the reading position only when asked.
#include "kvix/board/reading_state.h"

#include "kvix/board/anonymous_name.h"

namespace kvix::board {

void TextQueue::Take() {
  ++head_;
  if (head_ >= entries_.size()) Clear();
}

void TextQueue::Clear() {
  entries_.clear();
  head_ = 0;
}

ReadingState& Reading() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static ReadingState& state = *new ReadingState();
  return state;
}

void ResetReading(bool resetPosition) {
  ReadingState& r = Reading();
  r.commentStack.clear();
  r.selected.Clear();
  r.searched.Clear();
  r.marked.Clear();
  if (resetPosition) r.readingPosition = 0;
}

// The anonymous name goes with the session too: the next caller never writes under it.
void ResetReadingSession() {
  Reading() = ReadingState{};
  AnonymousName().clear();
}

}  // namespace kvix::board
