// kvix/parser/command_listing.h: the two commands that show the command
// table to the user: "(Visa) meny (över kommandon)" and "Lista kommandon".
// Only rows the user's level allows are shown; names go two to a line.
#pragma once

#include <cstdint>

namespace kvix::parser {

// Lists one help group; returns the number of commands listed.
int ListGroup(std::uint16_t group);

void MenuCommand(std::uint16_t arg);
void ListCommandsCommand(std::uint16_t arg);

}  // namespace kvix::parser
