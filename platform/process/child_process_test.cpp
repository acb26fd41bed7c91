// A child's owner ends it: nothing started for a test outlives the test.
#include "platform/process/child_process.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ChildProcessTest, TheOwnerStopsAndReapsItsChild) {
  {
    std::optional<ChildProcess> sleeper = ChildProcess::Start({"sleep", {"30"}});
    ASSERT_TRUE(sleeper.has_value());
    std::optional<ChildProcess> forked = ChildProcess::Fork([] { return 0; });
    ASSERT_TRUE(forked.has_value());
    forked->Stop();  // the body may have finished or not; either way it is reaped
    EXPECT_EQ(forked->Pid(), -1);
  }  // the sleeper is stopped here rather than left running for 30 s
  EXPECT_FALSE(ChildProcess::Start({"no-such-program-anywhere", {}}).has_value());
}

}  // namespace
}  // namespace platform
