// kvix/reading/short_address.h: FidoNet addresses as lists show them:
// "zone:net/node" with ".point" when the point is not 0, and in a list each
// address after the first shortened against the one before it (the zone
// left out when it is the same, the net when zone and net are, the node when
// zone, net and node are). 2:201/100, 2:201/101, 2:202/5.1 read
// "2:201/100 101 202/5.1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvix::reading {

struct ListedAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
};

std::string ShortAddress(const ListedAddress& address, const std::optional<ListedAddress>& previous);

}  // namespace kvix::reading
