// kvix/reading/default_command.h: what a plain RETURN at the prompt does.
//
// In order of priority: the next unread comment, the next selected, searched
// or marked text, the next unread text here, the next member conference with
// unread texts, and otherwise the time. The seven rows are looked up once per
// session (the main command table never moves them).
//
// Invariant after CleanReading: the top of the comment stack and the head of
// the selected queue are texts that are there, unread and readable by the
// user; every text of the current conference's list before the reading
// position is read. A stale entry (a text deleted, or moved where the user
// may not read it, while it waited) is dropped here without a word, so RETURN
// never offers a text that cannot be shown.
#pragma once

#include <array>
#include <cstdint>

namespace kvix::reading {

enum class DefaultRow : std::uint8_t {
  kNextComment, kNextConference, kNextText, kTime, kNextSelected, kNextSearched, kNextMarked
};

// Row indices of the main command table, in DefaultRow order.
using DefaultRows = std::array<int, 7>;

// Looks the seven rows up by matching their names.
void LookUpDefaultRows();
const DefaultRows& DefaultCommandRows();
int DefaultRowIndex(DefaultRow row);

// Drops what needs no reading from the stack, the queues and the reading
// position (see the invariant above).
void CleanReading();
// The current conference has unread texts at or after the reading position
// (meaningful after CleanReading).
bool HasUnreadHere();
// A row index of the main table.
int DefaultCommand();

}  // namespace kvix::reading
