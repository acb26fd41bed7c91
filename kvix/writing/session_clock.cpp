// kvix/writing/session_clock.cpp: the key wait's clock.
#include "kvix/writing/session_clock.h"

#include <ctime>

#include "kvix/parser/key_wait.h"

namespace kvix::writing {

std::uint32_t SessionNow() {
  if (parser::KeyDevices* d = parser::ProcessKeyWait().Devices()) return d->Now();
  return static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace kvix::writing
