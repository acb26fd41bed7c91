// platform/time/wait.h: the one place a program sleeps waiting for input.
// Every loop of the programs blocks here (or in Delay) with a timeout taken
// from a Deadline; the entries say what to wait for and come back telling
// what happened, so one poll serves the line, the keyboard and a listener.
#pragma once

#include <span>

#include "platform/time/deadline.h"

namespace platform {

struct WaitEntry {
  int fd = -1;           // a negative descriptor is skipped
  bool read = false;     // wake when readable
  bool write = false;    // wake when writable
  // Results, set by WaitFor:
  bool readable = false;
  bool writable = false;
  bool closed = false;   // hang-up or error: a read will see EOF or fail
};

// Waits until an entry is ready or the deadline passes. Returns the number of
// ready entries (0 on timeout). A signal ends the wait early with 0, so callers
// re-check their state and wait again.
int WaitFor(std::span<WaitEntry> entries, const Deadline& until);

// Shorthand: is `fd` readable (or closed) before the deadline.
bool WaitReadable(int fd, const Deadline& until);

}  // namespace platform
