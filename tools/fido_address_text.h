// tools/fido_address_text.h: FidoNet addresses, distribution lists and own
// addresses as the setup text writes them.
//
// An address is "zone:net/node" or "zone:net/node.point" (point 0 is written
// without ".0"). A distribution list names links by their addresses,
// separated by blanks or commas; it is stored as link indexes into the links
// of "dat/fido.dat". An own address names an entry of the system record's
// address table (`Aka`, `AkaCount` entries in use) by its address.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fido_setup.h"
#include "common/system_record.h"

namespace tools {

inline constexpr std::size_t kMaxDistributionLinks = 32;

// What echo settings are checked against: the own addresses of the system
// record and the links of "dat/fido.dat". Both outlive the settings call.
struct EchoContext {
  const common::SystemRecord& system;
  const std::vector<common::FidoLink>& links;
};

std::string AddressText(const common::FidoAddress& address);
// Strict: four numbers of 0-65535 in the form above, nothing around them.
std::optional<common::FidoAddress> ParseAddress(std::string_view text);

// The list as addresses; an index that names no used link shows as "#<index>",
// so the text still says what the file holds.
std::string DistributionText(std::span<const std::uint8_t> list, const std::vector<common::FidoLink>& links);

struct DistributionResult {
  std::vector<std::uint8_t> list;
  std::string error;  // empty: list holds the link indexes in the order given
};
// Every address must be a used link, none twice, at most 32.
DistributionResult ParseDistribution(std::string_view text, const std::vector<common::FidoLink>& links);

// `Aka`[index] as an address, or "none" when index is not below `AkaCount`.
std::string OwnAddressText(std::uint8_t index, const common::SystemRecord& system);
// The first entry in use with that address; the refusal text otherwise.
struct OwnAddressResult {
  std::uint8_t index = 0;
  std::string error;
};
OwnAddressResult ParseOwnAddress(std::string_view text, const common::SystemRecord& system);

}  // namespace tools
