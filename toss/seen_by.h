// toss/seen_by.h: the SEEN-BY and PATH lists of a message and their lines.
// A list holds 2-D (net, node) pairs. SEEN-BY lines are sorted by net, then
// node, and a system is named once; PATH keeps its order. Each line names at
// most 60 characters of addresses after its prefix, writing the net only when
// it changes ("SEEN-BY: 201/100 200 202/1").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toss {

struct NetNode {
  std::uint16_t net = 0, node = 0;
  friend bool operator==(const NetNode&, const NetNode&) = default;
};

using NodeList = std::vector<NetNode>;

inline constexpr std::size_t kSmartAddressWidth = 60;
inline constexpr std::size_t kNoRoomAfter = 31600;  // text length that ends the lines early

// Appends one line of pairs from list[index] on to text and advances index
// over the pairs written; the line ends with CR in place of its last blank.
void SmartAddress(std::string& text, std::size_t width, const NodeList& list, std::size_t& index);

// Append the lines ("SEEN-BY: " / SOH "PATH: ") for the whole list; the
// SEEN-BY list is sorted and made unique first.
void WriteSeenBy(std::string& text, NodeList& seenBy);
void WritePath(std::string& text, const NodeList& path);

}  // namespace toss
