// kvix/session/session_end.h: the end-of-session bookkeeping the main loop
// and the exit handler share, and the stand-ins for login and the session.
#pragma once

namespace kvix::session {

// Logs a user in; returns with a user logged in (or ends the program).
void LoginUser();
// Runs the session until sessionState is no longer 0.
void RunSession();
// Logoff for a session that ends: the user's records (when one is logged
// in), the text store brought to disk (closed and opened again) and, when
// clearDirty, "dirty.lck" removed.
void EndSession(bool clearDirty);
// The log line of a caller who dropped the carrier while logged in.
void LogCarrierDrop();
// Empties the per-session reading state before a second login.
void ResetReadingState();

}  // namespace kvix::session
