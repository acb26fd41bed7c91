// kvix/session/session_end.h: the end-of-session bookkeeping the main loop
// and the exit handler share.
//
// Whatever ends a session (a logout command, a clock, a dropped carrier, a
// signal, a console nobody can type at) comes through EndSession, so the
// user's records and "dat/lastuser.dat" are written exactly once.
#pragma once

namespace kvix::session {

// Logoff for a session that ends: the user's records through
// LogoffUser(true) (nothing when nobody is logged in), the text store brought
// to disk (closed and opened again) and, when clearDirty, "dirty.lck"
// removed.
void EndSession(bool clearDirty);
// The log line of a caller who dropped the carrier while logged in.
void LogCarrierDrop();
// "User %s logged off\r\n" for the logged-in user, at most once a session
// (nothing when nobody is logged in or the carrier drop was logged): the
// logout command and the clocks write it as they end the session, and
// EndSession for whatever else ended it (a signal, a fatal report).
void LogLoggedOff();
// Empties the per-session reading state and tables before a second login.
void ResetReadingState();

}  // namespace kvix::session
