// WaitFor reports what became ready, and a past deadline never blocks.
#include "platform/time/wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>

#include "platform/time/delay.h"

namespace {

// Checks WaitFor on real pipes that are put in the wanted state before the call, so the results do
// not hang on timing, and then the Deadline arithmetic behind its timeout. A Pipe owns both ends
// and closes those that are not -1.
struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe() {
    if (r >= 0) ::close(r);
    if (w >= 0) ::close(w);
  }
};

TEST(WaitTest, ReportsReadableWritableAndClosed) {
  Pipe a, b;
  ASSERT_EQ(::write(a.w, "x", 1), 1);
  ::close(b.w);
  // Keeps the destructor from closing the same number again, when it could already name another
  // descriptor.
  b.w = -1;
  std::array<platform::WaitEntry, 3> entries{
      platform::WaitEntry{.fd = a.r, .read = true},
      platform::WaitEntry{.fd = b.r, .read = true},
      platform::WaitEntry{.fd = a.w, .write = true},
  };
  EXPECT_EQ(platform::WaitFor(entries, platform::Deadline::After(1000)), 3);
  EXPECT_TRUE(entries[0].readable);
  EXPECT_TRUE(entries[1].closed);  // the writer is gone: EOF, not data
  EXPECT_TRUE(entries[2].writable);
}

TEST(WaitTest, NothingReadyGivesZeroAndSkipsNegativeDescriptors) {
  Pipe a;
  std::array<platform::WaitEntry, 2> entries{
      platform::WaitEntry{.fd = a.r, .read = true},
      platform::WaitEntry{.fd = -1, .read = true},
  };
  // The empty pipe still has its writer open, so it is neither readable nor closed.
  EXPECT_EQ(platform::WaitFor(entries, platform::Deadline::After(0)), 0);
  EXPECT_FALSE(platform::WaitReadable(a.r, platform::Deadline::After(0)));
  platform::Delay(0);  // returns at once
}

TEST(DeadlineTest, NeverAndEarliest) {
  const auto never = platform::Deadline::Never();
  const auto soon = platform::Deadline::After(50);
  EXPECT_EQ(never.MillisecondsLeft(), -1);
  EXPECT_FALSE(never.Expired());
  EXPECT_FALSE(platform::Deadline::Earliest(never, soon).IsNever());
  // Holds even if the clock has not ticked since, because Expired compares with >=.
  EXPECT_TRUE(platform::Deadline::After(0).Expired());
  EXPECT_EQ(platform::Deadline::After(0).MillisecondsLeft(), 0);
}

}  // namespace
