// platform/time/deadline.h: a point on the steady clock that a wait runs to.
// Invariant: a Deadline never moves by itself; wall-clock changes (the sysop
// setting the date) do not shorten or stretch it. `Never` waits without limit.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>

namespace platform {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  static Deadline After(std::uint64_t milliseconds) {
    return Deadline(Clock::now() + std::chrono::milliseconds(milliseconds), false);
  }
  static Deadline Never() { return Deadline(Clock::time_point::max(), true); }

  bool IsNever() const { return never_; }
  bool Expired() const { return !never_ && Clock::now() >= at_; }

  // Milliseconds still to wait, rounded up so a poll never wakes a hair early
  // and spins; -1 for a deadline that never comes (poll's "no timeout").
  int MillisecondsLeft() const {
    if (never_) return -1;
    const auto left = at_ - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
  }

  // The earlier of two deadlines: what a loop with several timers waits for.
  static Deadline Earliest(const Deadline& a, const Deadline& b) {
    if (a.never_) return b;
    if (b.never_) return a;
    return a.at_ <= b.at_ ? a : b;
  }

  Clock::time_point At() const { return at_; }

 private:
  Deadline(Clock::time_point at, bool never) : at_(at), never_(never) {}
  Clock::time_point at_;
  bool never_;
};

}  // namespace platform
