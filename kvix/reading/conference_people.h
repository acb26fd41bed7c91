// kvix/reading/conference_people.h: who has which rights in a conference
// ("lista rättigheter", also the end of a conference's status) and who is a
// member of it ("lista medlemmar"). Both read only, and stop when the caller
// aborts the output.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ListRights(std::uint16_t conference);
void ListMembers(std::uint16_t conference);

// Handlers: an optional conference (none: the current one).
void ListRightsCommand(std::uint16_t arg);
void ListMembersCommand(std::uint16_t arg);

}  // namespace kvix::reading
