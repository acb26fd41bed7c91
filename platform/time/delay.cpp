// platform/time/delay.cpp: delays as poll timeouts against a steady deadline.
// A delay sleeps in poll until its steady deadline has passed, however
// often the sleep is cut short.
#include "platform/time/delay.h"

#include <poll.h>

#include "platform/time/deadline.h"

namespace platform {

void SleepMilliseconds(std::uint32_t milliseconds) {
  const Deadline until = Deadline::After(milliseconds);
  while (!until.Expired()) ::poll(nullptr, 0, until.MillisecondsLeft());
}

void Delay(std::uint16_t milliseconds) { SleepMilliseconds(milliseconds); }

}  // namespace platform
