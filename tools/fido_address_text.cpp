// tools/fido_address_text.cpp: reading and writing FidoNet addresses,
// distribution lists and own addresses. Every number must be whole and fit
// 16 bits; a list names each existing link at most once, and anything else is
// refused with the word at fault.
#include "tools/fido_address_text.h"

#include <algorithm>
#include <charconv>

namespace tools {
namespace {

// Reads into a wider type so that 65536 is seen and refused instead of wrapping to 0. The end
// check refuses trailing characters such as "20x", and from_chars itself accepts neither leading
// blanks nor a sign here.
std::optional<std::uint16_t> ParseWord(std::string_view v) {
  unsigned long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

common::FidoAddress FromAka(const common::AkaAddress& a) { return {a.zone, a.net, a.node, a.point}; }

// Zone 0 marks a free slot. The index may come from a stored list, so it is checked against the
// number of links first.
bool IsUsedLink(const std::vector<common::FidoLink>& links, std::size_t index) {
  return index < links.size() && links[index].address.zone != 0;
}

// Free slots are passed over, so the address 0:0/0 never matches one of them.
std::optional<std::size_t> FindLink(const std::vector<common::FidoLink>& links, const common::FidoAddress& a) {
  for (std::size_t i = 0; i < links.size(); ++i)
    if (IsUsedLink(links, i) && links[i].address == a) return i;
  return std::nullopt;
}

// A run of separators counts as one, so "2:201/200, 2:201/300" gives two words. The views point
// into `text` and are valid only as long as it is.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t,", at);
    if (start == std::string_view::npos) break;
    // The last word has no separator after it; the minimum turns npos into the end of the text.
    const std::size_t end = std::min(text.find_first_of(" \t,", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

std::string AddressText(const common::FidoAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

std::optional<common::FidoAddress> ParseAddress(std::string_view v) {
  const std::size_t colon = v.find(':');
  const std::size_t slash = v.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  // The search starts at the slash, so a dot further left stays in the zone or net and makes
  // ParseWord refuse it. "2:201/200.5" gives point 5, "2:201/200" point 0, and "2:201/200." is
  // refused for its empty point.
  const std::size_t dot = v.find('.', slash);
  const std::size_t nodeEnd = dot == std::string_view::npos ? v.size() : dot;
  const auto zone = ParseWord(v.substr(0, colon));
  const auto net = ParseWord(v.substr(colon + 1, slash - colon - 1));
  const auto node = ParseWord(v.substr(slash + 1, nodeEnd - slash - 1));
  const auto point = dot == std::string_view::npos ? std::optional<std::uint16_t>(0) : ParseWord(v.substr(dot + 1));
  if (!zone || !net || !node || !point) return std::nullopt;
  return common::FidoAddress{*zone, *net, *node, *point};
}

std::string DistributionText(std::span<const std::uint8_t> list, const std::vector<common::FidoLink>& links) {
  std::string s;
  for (const std::uint8_t index : list) {
    if (!s.empty()) s += ' ';
    s += IsUsedLink(links, index) ? AddressText(links[index].address) : "#" + std::to_string(index);
  }
  return s;
}

// An empty text gives an empty list and no error. The first bad word ends the parse, and the links
// found before it are not returned.
DistributionResult ParseDistribution(std::string_view text, const std::vector<common::FidoLink>& links) {
  DistributionResult r;
  for (const std::string_view word : Words(text)) {
    const auto address = ParseAddress(word);
    if (!address) return {{}, "'" + std::string(word) + "' is not an address zone:net/node[.point]"};
    const auto index = FindLink(links, *address);
    if (!index) return {{}, std::string(word) + " is not a link (see fido.link.N.address)"};
    if (std::find(r.list.begin(), r.list.end(), *index) != r.list.end())
      return {{}, std::string(word) + " is listed twice"};
    // Checked before the link is added, so the 32nd is accepted and the 33rd refused.
    if (r.list.size() == kMaxDistributionLinks)
      return {{}, "at most " + std::to_string(kMaxDistributionLinks) + " links"};
    r.list.push_back(static_cast<std::uint8_t>(*index));
  }
  return r;
}

std::string OwnAddressText(std::uint8_t index, const common::SystemRecord& system) {
  // `AkaCount` is a stored number and may exceed the table, so both limits are needed before
  // indexing.
  if (index >= system.AkaCount || index >= system.Aka.size()) return "none";
  return AddressText(FromAka(system.Aka[index]));
}

// Index 0 is also a valid result, so callers must look at `error` to tell success from refusal.
OwnAddressResult ParseOwnAddress(std::string_view text, const common::SystemRecord& system) {
  const auto address = ParseAddress(text);
  if (!address) return {0, "an address zone:net/node or zone:net/node.point is required"};
  const std::size_t inUse = std::min<std::size_t>(system.AkaCount, system.Aka.size());
  for (std::size_t i = 0; i < inUse; ++i)
    if (FromAka(system.Aka[i]) == *address) return {static_cast<std::uint8_t>(i), {}};
  return {0, std::string(text) + " is not one of the own addresses (see aka.N.address)"};
}

}  // namespace tools
