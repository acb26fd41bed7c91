// kvix/terminal/terminal_settings_dialogue.h: the dialogue in which a user
// chooses terminal type, colours or attributes, DEL handling, character set,
// screen height and inactivity time-out.
//
// The dialogue edits a copy of the user record's five terminal fields; the
// caller copies them back and saves the record. When the edited user is the
// session's own, the output follows each change at once (terminal type and
// flags, character set, and on a serial line the paging height).
#pragma once

#include <cstdint>
#include <string_view>

#include "kvix/terminal/output.h"
#include "kvix/terminal/terminal_input.h"
#include "kvix/terminal/terminal_type.h"

namespace kvix::terminal {

struct TerminalSettingsEdit {
  std::string_view userName;
  TerminalSettings& settings;
  std::uint8_t& userDirty;  // the record's `UserDirty`: bit 0 set when a choice was made
  bool isSessionUser;
};

void EditTerminalSettings(Output& output, TerminalInput& input, TerminalSettingsEdit edit);

}  // namespace kvix::terminal
