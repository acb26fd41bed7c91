// FidoNet addresses as lists show them. What holds in it is stated in
// short_address.h.
#include "kvix/reading/short_address.h"

namespace kvix::reading {

std::string ShortAddress(const ListedAddress& a, const std::optional<ListedAddress>& previous) {
  const bool sameZone = previous && previous->zone == a.zone;
  const bool sameNet = sameZone && previous->net == a.net;
  const bool sameNode = sameNet && previous->node == a.node;
  std::string s;
  if (!sameZone) s += std::to_string(a.zone) + ":";
  if (!sameNet) s += std::to_string(a.net) + "/";
  if (!sameNode) s += std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

}  // namespace kvix::reading
