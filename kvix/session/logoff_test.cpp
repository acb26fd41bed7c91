// kvix/session/logoff_test.cpp: what a session leaves in the store when it
// ends, however it ends.
#include "kvix/session/logoff.h"

#include <gtest/gtest.h>

#include "common/session_log.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/session/session_loop.h"

namespace kvix::reading {
namespace {

using LogoffTest = testing::SessionStoreTest;

// Runs sessions against a test store and reads back what LogoffUser(true) left there. One test
// follows the session log entry from its open state to the final line speed, the other checks that
// a text in keepUnread loses its read mark. Both log in before SessionBegin, which needs a current
// user.
TEST_F(LogoffTest, TheSessionLogRecordIsRewrittenWithTheLineSpeed) {
  board::Program().lineSpeed = 38400;
  LogIn(kUser);
  const std::uint16_t loginsBefore = board::CurrentUser().user.record.LoginCount;
  session::SessionBegin();
  auto log = common::ReadSessionLog();
  ASSERT_TRUE(log && !log->empty());
  EXPECT_EQ(log->back().connection, common::kConnectionOpen);  // "<Error> " until the logoff

  // A dropped carrier ends the session through the same logoff.
  session::LogoffUser(true);
  log = common::ReadSessionLog();
  // Still one record: the logoff replaced the entry made at login instead of adding another.
  ASSERT_EQ(log->size(), 1u);
  EXPECT_EQ(log->back().user, kUser);
  EXPECT_EQ(log->back().connection, 38400);
  EXPECT_EQ(board::CurrentUser().number, 0);
  const common::User saved = common::LoadUser(kUser, common::kRecordOnly, kCapacity);
  EXPECT_EQ(saved.record.LoginCount, loginsBefore + 1);
  EXPECT_NE(saved.record.LastOn, 0u);
  // The settings outlive the test, so the speed is put back for the tests that follow.
  board::Program().lineSpeed = 0;
}

TEST_F(LogoffTest, KeepUnreadTextsAreUnreadAgainAfterTheSession) {
  LogIn(kUser);
  session::SessionBegin();
  board::CurrentUser().user.readBits->SetRead(5);
  board::CurrentUser().user.readBits->SetRead(6);
  // Texts 5 and 6 are both read, but only 6 is queued, so only 6 may change.
  board::Reading().keepUnread.push_back(6);
  session::LogoffUser(true);
  const common::User saved = common::LoadUser(kUser, {true, false, false}, kCapacity);
  EXPECT_TRUE(saved.readBits->IsRead(5));
  EXPECT_FALSE(saved.readBits->IsRead(6));
}

}  // namespace
}  // namespace kvix::reading
