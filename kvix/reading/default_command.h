// kvix/reading/default_command.h: what a plain RETURN at the prompt does.
//
// In order: the next unread comment, the next selected, searched or marked
// text, the next unread text here, the next member conference with unread
// texts, and otherwise the time. The seven rows are looked up once per
// session (the main command table never moves them).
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

// Drops stack entries and selected texts already read and moves the
// reading position over read texts.
void CleanReading();
// A row index of the main table.
int DefaultCommand();

}  // namespace kvix::reading
