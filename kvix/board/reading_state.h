// kvix/board/reading_state.h: what the session knows about the user's
// reading: the text pointers, the comment stack, the three queues and the
// keep-unread list. Dropped at every login.
//
// Invariants between any two calls:
//  1. The comment stack holds at most kCommentStackSize text indices; its top
//     is the back of the vector.
//  2. A queue is empty exactly when its head has reached its tail; taking the
//     last entry sets both back to 0, so an exhausted queue fills from the start.
//  3. Text pointers are text indices or kNoText.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvix::board {

inline constexpr std::int32_t kNoText = -1;
inline constexpr std::size_t kCommentStackSize = 128;
inline constexpr std::size_t kKeepUnreadSize = 50;

class TextQueue {
 public:
  bool Empty() const { return head_ >= entries_.size(); }
  std::size_t Left() const { return entries_.size() - head_; }
  std::uint16_t Head() const { return entries_[head_]; }
  void Take();
  // The entries still to be taken, head first, for listings that only look.
  std::span<const std::uint16_t> Waiting() const { return std::span(entries_).subspan(head_); }
  void Add(std::uint16_t index) { entries_.push_back(index); }
  void Clear();

 private:
  std::vector<std::uint16_t> entries_;
  std::size_t head_ = 0;
};

struct ReadingState {
  std::int32_t currentText = kNoText;
  std::int32_t previousText = kNoText;
  std::int32_t lastPicked = kNoText;
  std::int32_t commentedText = kNoText;
  // Position in the current conference's text list before which every text
  // is known to be read.
  std::size_t readingPosition = 0;
  std::vector<std::uint16_t> commentStack;
  TextQueue selected;
  TextQueue searched;
  TextQueue marked;
  std::vector<std::uint16_t> keepUnread;
};

ReadingState& Reading();

// Empties the comment stack and the three queues; with resetPosition the
// reading position goes back to the list's start too.
void ResetReading(bool resetPosition);

// Everything back to its state at login.
void ResetReadingSession();

}  // namespace kvix::board
