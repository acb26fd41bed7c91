// kvix/fidonet/emsi_packets.h: the data of the two EMSI packets of the
// interactive login: the caller's user information (ICI), read field by
// field, and the board's server information (ISI), written with escapes.
//
// Fields are enclosed in braces; inside, "}}" is "}", "{{" is "{", two
// backslashes one backslash, and a backslash with two hex digits that byte.
// Invariants:
//  1. Every value the board writes into the ISI packet is escaped, so a name
//     with braces or backslashes cannot break the packet.
//  2. The user information keeps at most 35 characters of name and alias,
//     20 of the telephone number and 8 of the password (in lower case);
//     trailing spaces are dropped; characters the caller's set does not
//     accept are dropped.
//  3. The console report of the user information never shows the password.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvix::fidonet {

struct IemsiUser {
  bool complete = false;  // all thirteen fields were read
  std::string name, alias, password, telephone;
};

// Per received byte: the byte kept (0 drops it).
using IciTranslate = std::function<std::uint8_t(std::uint8_t)>;
using IciReport = std::function<void(const std::string&)>;

// data: the packet's data (behind the length field, without the CRC).
IemsiUser ParseIci(std::string_view data, const IciTranslate& translate, const IciReport& report);

std::string EscapeEmsiField(std::string_view value);

// "{KVIX,0.90}{name}{location}{operator}{time in hex}{}{}{}"
std::string ServerInfo(std::string_view bbsName, std::string_view location, std::string_view sysop,
                       std::uint32_t now);

}  // namespace kvix::fidonet
