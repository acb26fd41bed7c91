// Termination signals reach the board while it waits at a prompt: the real
// binary, a caller over lined, the signal sent to the process.
#include "kvix/board/termination.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kvix/parser/scripted_caller.h"

namespace kvix::startup {
namespace {

namespace fs = std::filesystem;
using parser::testing::ScriptedCall;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(TerminationProgramTest, SignalAtTheLoginPromptEndsTheRunThroughItsExitPath) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    ScriptedCall call(TestName() + signal);
    ASSERT_TRUE(call.Ready());
    ASSERT_TRUE(call.Dial());
    call.StartBoard("-p1 -b38400");
    ASSERT_TRUE(call.WaitFor("Namn: "));  // the first caller's name question
    ASSERT_TRUE(fs::exists(call.Store() / "KVIX.LCK"));
    ASSERT_TRUE(call.Signal(signal));
    EXPECT_EQ(call.Finish(), 2);
    EXPECT_FALSE(fs::exists(call.Store() / "KVIX.LCK"));
    EXPECT_FALSE(fs::exists(call.Store() / "dirty.lck"));
  }
}

}  // namespace
}  // namespace kvix::startup
