// kvix/session/logoff.h: saving a session: at its end, and before an
// external program runs (so other programs see a consistent store while the
// session goes on).
//
// Whatever ends a session - a logout command, the clocks, a dropped carrier,
// a signal - the exit handler's end of session calls LogoffUser(true) first,
// so the user record, the read marks and the session log record are always
// written; a session log record that still shows connection 1 is one whose
// process ended without its exit handler.
#pragma once

namespace kvix::session {

// The user's side: read marks to keep or clear, time on, the user record,
// the system record with the GIT, the current conference and (when `ends`)
// the session log record; then (when `ends`) nobody is logged in. Nothing
// when nobody is logged in.
void LogoffUser(bool ends);

// LogoffUser, then the text store closed and opened again so everything
// written is on disk, and "dirty.lck" removed.
void Logoff(bool ends);

}  // namespace kvix::session
