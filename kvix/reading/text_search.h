// kvix/reading/text_search.h: "textsök", the settings screen of a search
// over the bodies of every text of the store and the search itself, which
// fills the searched queue.
//
// Invariants:
//  1. The searched queue is emptied when a search starts and then holds the
//     hits in index order, at most kSearchedQueueSize of them; an
//     interrupted search keeps the hits found so far.
//  2. A lost carrier or the end of the user's time stops the search within
//     the next kProgressEvery texts, a key from the caller within five times
//     that (a few milliseconds).
//  3. The criteria live for the session: the screen shows them again at the
//     next "textsök".
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvix/reading/text_search_scan.h"

namespace kvix::reading {

inline constexpr std::size_t kSearchedQueueSize = 250;

// The search with the given criteria, as choice 6 runs it.
void RunTextSearch(const SearchCriteria& criteria);

void TextSearch();
void TextSearchCommand(std::uint16_t arg);

// The session's criteria; a session that began later starts with none.
SearchCriteria& SessionSearchCriteria();

}  // namespace kvix::reading
