// kvix/session/command_handlers.h: which routine carries out which row of
// the main command table. Rows whose routine is not part of the board yet
// keep no handler and answer "Kommandot ej implementerat.".
#pragma once

namespace kvix::session {

// Idempotent; run at the start of every session.
void InstallCommandHandlers();

}  // namespace kvix::session
