// kvix/reading/text_listings.h: "lista texter" and "lista ärenden" (every
// text of the current conference, newest first), "lista olästa" (its unread
// texts from the reading position, oldest first), "lista valda" and "lista
// sökta" (the queues from head to tail), each one text list line per text
// and filtered by the argument (text_list_line.h).
// Invariant: a listing reads only; it stops as soon as the caller aborts the
// output, and it passes over texts deleted since they were queued.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvix::reading {

enum class ListKind : std::uint16_t { kAll = 0, kUnread = 1, kSelected = 2, kSearched = 3 };

void cmdListMsgs(ListKind kind, std::string_view argument);

// The handler; the row's argument is the kind.
void ListMsgsCommand(std::uint16_t arg);

}  // namespace kvix::reading
