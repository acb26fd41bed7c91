// lined/driver_port.h: one port of the driver as its loop sees it.
// Every wait of the driver is one poll over all ports: each port adds its
// descriptors, handles what became ready, and names its next timer, so no
// port ever blocks another.
#pragma once

#include "lined/wait_set.h"
#include "platform/time/deadline.h"

namespace lined {

class DriverPort {
 public:
  virtual ~DriverPort() = default;
  virtual void AddWaits(WaitSet& set) = 0;
  // Reads this port's entries of the finished wait and does the work.
  virtual void Handle(const WaitSet& set) = 0;
  // The port's next timer (rings, carrier polls); Never when none.
  virtual platform::Deadline NextTimer() const = 0;
  virtual void OnTimer() = 0;
};

}  // namespace lined
