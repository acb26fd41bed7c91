// kvix/reading/text_list_line.h: the one-line form of a text that every
// listing of texts prints (the conference's texts, its unread part, the
// selected and searched queues, the marked texts, a comment tree), and the
// filter an argument to those listings sets.
//
// Line: the global number ("%6ld "), the size ("%5dB " below 1000 bytes,
// else "%2d.%02dkB"), the author (" %s "), for a comment ">> %s " with the
// commented text's author, then a blank and the subject, cut so that the
// whole line stays within 70 characters. Columns in colours 13-16.
//
// Filter: "<name" keeps texts whose `AuthorName` the name abbreviates word by
// word, ">name" texts whose `ToName` it abbreviates, anything else texts whose
// `Subject` contains it without regard to case.
// Invariant: nothing here changes the store or the reading state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_header.h"

namespace kvix::reading {

inline constexpr std::size_t kListLineWidth = 70;
// The short name form of the list columns.
inline constexpr std::size_t kListNameLength = 20;

struct ListFilter {
  enum class Kind : std::uint8_t { kNone, kFrom, kTo, kSubject };
  Kind kind = Kind::kNone;
  std::string text;  // the name, or the subject text lower-cased
};

// An empty argument filters nothing; a "<" or ">" is followed by the name.
ListFilter ParseListFilter(std::string_view argument);
bool PassesFilter(const common::TextHeader& header, const ListFilter& filter);

// The size column: "%5dB " or "%2d.%02dkB", both 7 characters for any body.
std::string SizeColumn(std::uint32_t size);

// Prints the line of a fetched header.
void PrintListLine(const common::TextHeader& header);

// Fetches text `index` and prints its line when it passes the filter; a
// deleted text or one outside the store prints nothing. True when printed.
bool ListLine(std::uint16_t index, const ListFilter& filter);

}  // namespace kvix::reading
