// toss/seen_by.cpp: writing SEEN-BY and PATH lines of 2-D addresses within
// their width; see seen_by.h.
#include "toss/seen_by.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "toss/toss_log.h"

namespace toss {
namespace {

// "net/node " or "node ", as printf's "%u/%u " and "%u " write them; the
// pairs of every forwarded message go through here, so without the
// formatter. Returns the length written.
int FormatPair(char (&pair)[16], const NetNode& n, bool withNet) {
  char* at = pair;
  char* const end = pair + sizeof pair;
  if (withNet) {
    at = std::to_chars(at, end, unsigned{n.net}).ptr;
    *at++ = '/';
  }
  at = std::to_chars(at, end, unsigned{n.node}).ptr;
  *at++ = ' ';
  return static_cast<int>(at - pair);
}

// Nets and nodes sort as signed 16-bit numbers, the order other tossers use.
bool SignedBefore(const NetNode& a, const NetNode& b) {
  const auto an = static_cast<std::int16_t>(a.net), bn = static_cast<std::int16_t>(b.net);
  if (an != bn) return an < bn;
  return static_cast<std::int16_t>(a.node) < static_cast<std::int16_t>(b.node);
}

void WriteLines(std::string& text, const NodeList& list, const char* prefix,
                const char* noRoom) {
  std::size_t index = 0;
  while (index < list.size()) {
    if (text.size() > kNoRoomAfter) {
      TossLog("%s", noRoom);
      return;
    }
    text += prefix;
    SmartAddress(text, kSmartAddressWidth, list, index);
  }
}

}  // namespace

void SmartAddress(std::string& text, std::size_t width, const NodeList& list, std::size_t& index) {
  std::size_t lineLength = 0;
  bool first = true;
  std::uint16_t lastNet = 0;
  char pair[16];
  while (index < list.size()) {
    const NetNode& n = list[index];
    const int len = FormatPair(pair, n, first || n.net != lastNet);
    // One pair always goes on a line, however narrow, so the loop ends.
    if (!first && lineLength + static_cast<std::size_t>(len) > width) break;
    text.append(pair, static_cast<std::size_t>(len));
    lineLength += static_cast<std::size_t>(len);
    lastNet = n.net;
    first = false;
    ++index;
  }
  if (lineLength == 0 || lineLength > 32000) {
    TossLog("%%%%%% Possible overflow in SmartAddress() - Len = %d\r\n",
            static_cast<int>(lineLength));
    return;
  }
  text.back() = '\r';
}

void WriteSeenBy(std::string& text, NodeList& seenBy) {
  std::sort(seenBy.begin(), seenBy.end(), SignedBefore);
  seenBy.erase(std::unique(seenBy.begin(), seenBy.end()), seenBy.end());
  WriteLines(text, seenBy, "SEEN-BY: ", "%%% No room for Seen-By.\r\n");
}

void WritePath(std::string& text, const NodeList& path) {
  WriteLines(text, path, "\x01PATH: ", "%%% No room for path.\r\n");
}

}  // namespace toss
