// kvix/reading/text_search_scan.h: the pass of "textsök" over every text of
// the store, in index order, with its limits.
//
// The headers and bodies are streamed through windows over "dat/msghdr.dat"
// and "dat/msgtxt.dat" (the body window mapped where the system can), so the
// pass holds a fixed amount of the files whatever the store's size; a body
// is looked at only when its text is a candidate.
//
// A text is a candidate when it is not deleted, no time limit is set or its
// `Written` lies from the start of the first day to the end of the last, the
// user may read it, its body holds 1-31999 bytes, and the author and subject
// limits (when set) match: the author by the word-wise abbreviation of the
// author's current name (`AuthorName` for authors outside the board), the
// subject as a substring. A candidate is a hit when its body contains the
// search text; both compared through the case table.
// Invariant: the pass reads only; it calls back in index order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kvix/reading/search_date.h"

namespace kvix::reading {

inline constexpr std::uint32_t kMaxSearchedBody = 31999;
inline constexpr std::uint32_t kProgressEvery = 100;

struct SearchCriteria {
  std::string text;
  std::optional<SearchDay> from, to;  // both or neither
  std::string author;
  std::string subject;
};

struct SearchTotals {
  std::uint32_t visited = 0;   // texts looked at, deleted ones included
  std::uint32_t hits = 0;
  std::uint64_t bodyBytes = 0;  // `BodyLength` of every text not deleted
};

struct SearchCallbacks {
  // A hit; false stops the pass (a full queue).
  std::function<bool(std::uint16_t index)> hit;
  // After every kProgressEvery visited texts; false stops the pass (the
  // caller interrupted).
  std::function<bool(const SearchTotals&)> progress;
};

SearchTotals ScanTexts(const SearchCriteria& criteria, const SearchCallbacks& callbacks);

}  // namespace kvix::reading
