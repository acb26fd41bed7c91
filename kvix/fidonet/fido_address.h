// kvix/fidonet/fido_address.h: a FidoNet address as a user types it:
// "2:201/100.5", "201/100", "100", ".5", "2:201" (zone and node).
//
// Invariants:
//  1. Fields the text does not name keep the values the address held.
//  2. Zone and net above 32767 and node and point above 65535 make the text
//     invalid; nothing wraps. An invalid text leaves the address unchanged.
#pragma once

#include <string_view>

#include "common/text_header.h"

namespace kvix::fidonet {

using Address = common::TextHeader::Address;

bool ParseAddress(std::string_view text, Address& address);

}  // namespace kvix::fidonet
