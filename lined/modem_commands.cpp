// lined/modem_commands.cpp: the modem's actions on a network port's call.
#include "lined/modem_commands.h"

#include <string>
#include <vector>

namespace lined {

// Updates its own copy of `state` after each action, so later actions in the batch see the result:
// from kRinging, an answer then a hang-up runs both callbacks and ends at kNone.
void RunModemCommands(VirtualModem& modem, ProgramSide& program, std::span<const std::byte> bytes, CallState state,
                      const CallControl& control) {
  std::string reply;
  std::vector<VirtualModem::Action> actions;
  modem.Feed(bytes, reply, actions);
  // Replies to the whole batch go out before its actions, so a "NO CARRIER" from the loop comes
  // after them.
  program.DeliverText(reply);
  for (const VirtualModem::Action action : actions) {
    switch (action) {
      case VirtualModem::Action::kAnswer:
        if (state == CallState::kRinging) {
          control.answer();
          state = CallState::kConnected;
        } else if (state == CallState::kNone) {
          program.DeliverText(modem.Result("NO CARRIER"));
        }
        break;
      case VirtualModem::Action::kHangUp:
        // A hang-up while still ringing is ignored; the call keeps waiting.
        if (state == CallState::kConnected) {
          control.hangUp();
          state = CallState::kNone;
        }
        break;
      case VirtualModem::Action::kOnline:
      case VirtualModem::Action::kDial:
        // A ringing call counts as no carrier here too, since only an answer connects it.
        if (state != CallState::kConnected) program.DeliverText(modem.Result("NO CARRIER"));
        break;
    }
  }
}

}  // namespace lined
