// toss/parse_node.cpp: the FidoNet address parser that updates only the
// parts a text names.
#include "toss/parse_node.h"

#include <string>

#include "toss/toss_log.h"

namespace toss {
namespace {

// Reads an address one run of digits at a time and lets the character after the run decide which
// field it sets. In "1:2/3.4" the runs set zone 1, net 2 and node 3; the dot then switches to the
// point, which the end of the text sets to 4.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void ParseNode(std::string_view text, FidoAddress& address) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool point = false;
  if (i < text.size() && text[i] == '.') {
    point = true;
    ++i;
  }
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      const std::string rest(text.substr(i));
      TossLog("%%%%%% ParseNode error '%s'\r\n", rest.c_str());
      while (i < text.size() && !IsDigit(text[i])) ++i;
      continue;
    }
    unsigned value = 0;
    while (i < text.size() && IsDigit(text[i])) {
      // Masking at each digit keeps the low 16 bits, so a long run can't overflow: 70000 becomes
      // 4464.
      value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFF;
      ++i;
    }
    const auto v = static_cast<std::uint16_t>(value);
    if (i == text.size()) {
      (point ? address.point : address.node) = v;
      return;
    }
    switch (text[i]) {
      case ':': address.zone = v; ++i; break;
      case '/': address.net = v; ++i; break;
      case '.': address.node = v; point = true; ++i; break;
      default: {
        (point ? address.point : address.node) = v;
        const std::string rest(text.substr(i));
        TossLog("%%%%%% ParseNode error '%s'\r\n", rest.c_str());
        while (i < text.size() && !IsDigit(text[i])) ++i;
      }
    }
  }
}

}  // namespace toss
