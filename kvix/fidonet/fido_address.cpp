// kvix/fidonet/fido_address.cpp: runs of digits, each named by the
// separator behind it (":" zone, "/" net, "." node, the end node or point).
#include "kvix/fidonet/fido_address.h"

#include <cstdint>

namespace kvix::fidonet {
namespace {

constexpr std::uint32_t kZoneNetLimit = 32767;
constexpr std::uint32_t kNodePointLimit = 65535;

}  // namespace

bool ParseAddress(std::string_view text, Address& address) {
  Address out = address;
  bool afterDot = false;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    std::uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Capped just above every limit, so a long run cannot wrap back into range.
      value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
      if (value > kNodePointLimit) value = kNodePointLimit + 1;
      ++i;
    }
    const bool empty = i == start;
    const auto v = static_cast<std::uint16_t>(value);
    if (i == text.size()) {
      if (afterDot) {
        if (empty || value > kNodePointLimit) return false;
        out.point = v;
      } else if (!empty) {
        if (value > kNodePointLimit) return false;
        out.node = v;
      }
      address = out;
      return true;
    }
    switch (text[i++]) {
      case ':':
        if (!empty && value > kZoneNetLimit) return false;
        if (!empty) out.zone = v;
        break;
      case '/':
        if (!empty && value > kZoneNetLimit) return false;
        if (!empty) out.net = v;
        break;
      case '.':
        if (!empty && value > kNodePointLimit) return false;
        if (!empty) out.node = v;
        afterDot = true;
        break;
      default: return false;
    }
  }
}

}  // namespace kvix::fidonet
