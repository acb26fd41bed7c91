// kvix/reading/conference_lists.h: "Lista möten" (all, local or echo
// conferences) and "Lista nyheter" (unread texts per member conference).
// Both stop as soon as the caller aborts the output.
#pragma once

#include <cstdint>

namespace kvix::reading {

enum class ConfSelection : std::uint16_t { kAll = 0, kLocal = 1, kEcho = 2 };

void ListConfs(ConfSelection selection);
// For another user the unread texts are counted from that user's bitmap.
void ListNews(std::uint16_t user);

// Handlers: the row's arg is the selection; "Lista nyheter" takes a user.
void ListConfsCommand(std::uint16_t arg);
void ListNewsCommand(std::uint16_t arg);

}  // namespace kvix::reading
