// platform/process/termination_signals.h: SIGHUP, SIGTERM and SIGPIPE as
// requests to end the program the normal way.
//
// The handlers only record the signal and wake a self-pipe; they never exit
// themselves, because the program's exit path (closing the store, removing
// its lock) is not safe inside a signal handler. Every wait of the program
// sleeps in poll, which a signal interrupts, so the program sees the request
// at its next wait and ends through its own exit routine.
// Invariant: once a signal was recorded it stays recorded (the first one wins).
#pragma once

#include <optional>

namespace platform {

enum class TerminationSignal { kHangup, kTerminate, kBrokenPipe };

void InstallTerminationSignals();
// The first termination signal received, if any.
std::optional<TerminationSignal> PendingTermination();
// A descriptor that becomes readable when a termination signal arrived: add
// it to a poll to wake on the request (-1 before InstallTerminationSignals).
int TerminationWakeFd();

}  // namespace platform
