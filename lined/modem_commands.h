// lined/modem_commands.h: what the virtual modem's commands do on a port that
// answers network callers (telnet, ssh): the one place that decides, from
// whether a call waits or is connected, when ATA answers, ATH hangs up, and
// when the program hears "NO CARRIER" instead.
#pragma once

#include <functional>
#include <span>

#include "lined/program_side.h"
#include "lined/virtual_modem.h"

namespace lined {

enum class CallState { kNone, kRinging, kConnected };

struct CallControl {
  std::function<void()> answer;  // only while ringing
  std::function<void()> hangUp;  // only while connected
};

// Feeds the program's command-mode bytes to the modem, gives the program the
// modem's replies and carries out its actions on the call.
void RunModemCommands(VirtualModem& modem, ProgramSide& program, std::span<const std::byte> bytes, CallState state,
                      const CallControl& control);

}  // namespace lined
