// kvix/fidonet/check_node.h: the check of a netmail's destination against
// the nodelist, and the own address the netmail goes out from.
//
// The session keeps what the last check found (`Destination`): the line,
// the zone's network name and the node's flags, which the crash-mail
// question reads afterwards. A write command clears it before it looks a
// destination up.
// Invariants:
//  1. A listed destination is always accepted; an unlisted one only when
//     asked and confirmed.
//  2. The own-address index is chosen only when the caller gave 0 and the
//     destination was accepted.
#pragma once

#include <cstdint>

#include "common/system_record.h"
#include "kvix/fidonet/node_lookup.h"

namespace kvix::fidonet {

struct Destination {
  NodeLine node;
  std::uint8_t flags = 0;  // kNodeCrashMail, kNodePrivate
};
Destination& SessionDestination();

// The lookup as the board runs it: the index in the system directory, the
// lists in `NodelistDir`, reports on the screen.
int LookupNode(const Address& address, NodeLine& result);

bool CheckNode(const Address& address, std::uint8_t& ownAddress, bool ask);

// The own address for a destination: the best match by zone, net and node,
// else the first whose network name is the zone's (not for an unknown
// zone), else 0.
std::uint8_t ChooseOwnAddress(const common::SystemRecord& system, const Address& address,
                              const std::string& networkName, bool zoneKnown);

}  // namespace kvix::fidonet
