// kvix/admin/receiver_commands.h: the commands that change a stored text's
// receivers or delete it: "addera mottagare", "addera kopiemottagare",
// "subtrahera", "flytta" and "radera text". The argument is the text number
// (none: the current text), optionally followed by "," and the receiver.
// Invariant: the text's receivers and header are written back only after a
// change that succeeded (a partial deletion writes its own).
#pragma once

#include <cstdint>

namespace kvix::admin {

// The row's argument is the ReceiverOperation.
void ReceiverCommand(std::uint16_t arg);

}  // namespace kvix::admin
