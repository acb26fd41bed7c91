// platform/time/delay.h: short waits that give the processor away.
// A delay sleeps in poll until a steady-clock deadline has passed, so a signal
// or an early wake-up never shortens it and nothing spins.
#pragma once

#include <cstdint>

namespace platform {

// Returns after `milliseconds`; 0 returns at once. The 16-bit width is the
// board's own (a `Sleep` of seconds passes at most 65535 ms).
void Delay(std::uint16_t milliseconds);

// The same for longer waits.
void SleepMilliseconds(std::uint32_t milliseconds);

}  // namespace platform
