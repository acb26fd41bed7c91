// kvix/reading/author_filter.h: "filtrera", which marks the unread texts of
// the current conference from one author read, from the reading position
// on. Marked texts count in the user's `TextsRead` and in the unread
// bookkeeping exactly as if they had been read.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvix::reading {

// An empty name is asked for ("Namn att filtrera bort: ").
void Filter(std::string_view name);

void FilterCommand(std::uint16_t arg);

}  // namespace kvix::reading
