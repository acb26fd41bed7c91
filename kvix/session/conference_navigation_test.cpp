// kvix/session/conference_navigation_test.cpp: unread counts, the next
// conference with news and the RETURN command on a store prepared through
// the store routines.
#include "kvix/reading/conference_navigation.h"

#include <gtest/gtest.h>

#include "kvix/parser/command_table.h"
#include "kvix/reading/default_command.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/session/session_loop.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {

using namespace platform::cp437_literals;

namespace {

using testing::SessionStoreTest;

// Checks how a user moves between conferences: which one has news, what RETURN offers, and what
// happens when one is deleted, closed or not joined. Each test starts with two open conferences
// joined by the logged-in user, calls the navigation routines, and compares the shared tables and
// the text the caller has seen. That text piles up, so ClearSeen comes before a step whose output
// could be confused with earlier lines.
class NavigationTest : public SessionStoreTest {
 protected:
  // The order matters: the conferences exist before they are joined, Join acts for the user logged
  // in just before, and SessionBegin comes last so that it starts with both memberships in place.
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeConference(513, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(514, "Datorer", common::kRightsOpen, 1);
    LogIn(kUser);
    Join(513);
    Join(514);
    session::SessionBegin();
  }
  std::string RowName(int row) { return parser::CommandTable()[static_cast<std::size_t>(row)].matchName; }
  // Hands over the session's counts together with the user, so the bitmap and the counts move
  // together, unlike the bare SetRead in the first test.
  void MarkRead(std::uint16_t index, std::uint16_t conference) {
    std::vector<std::uint16_t> receivers{conference};
    common::MarkRead(board::CurrentUser().user, index, receivers, true, board::Tables().counts);
  }
};

TEST_F(NavigationTest, CountsFollowTheBitmapAndReturnGoesWhereTheNewsAre) {
  const std::uint16_t readOne = Write({513});
  Write({514});
  Write({514});
  // The only text in 513 is now read, so 514 with its two unread texts is the one place with news.
  board::CurrentUser().user.readBits->SetRead(readOne);

  EXPECT_EQ(NextUnreadConf(), 514);
  EXPECT_EQ(RowName(DefaultCommand()), "nästa möte"_cp437);
  NextConf(true);
  EXPECT_EQ(board::Tables().currentConf, 514);
  EXPECT_EQ(board::Tables().counts.nMsgs[514], 2);
  EXPECT_EQ(board::Tables().counts.nRead[514], 0);
  EXPECT_NE(Seen().find("Du befinner dig i Datorer"), std::string::npos) << Seen();
  EXPECT_NE(Seen().find(" varav "), std::string::npos) << Seen();
  EXPECT_EQ(RowName(DefaultCommand()), "nästa text"_cp437);

  // Reading both texts leaves 0 of 2 unread, and RETURN falls back to "tiden".
  for (std::uint16_t index : *board::Tables().current.TextList) MarkRead(index, 514);
  EXPECT_EQ(board::Tables().Unread(514), 0);
  EXPECT_EQ(RowName(DefaultCommand()), "tiden");

  // News only where the user stands: the position line instead of a move.
  Write({514});
  EXPECT_EQ(board::Tables().counts.nMsgs[514], 3);
  // The first move already printed this position line, so without clearing, the check below would
  // pass on old output.
  ClearSeen();
  NextConf(false);
  EXPECT_EQ(board::Tables().currentConf, 514);
  EXPECT_NE(Seen().find("Du befinner dig i Datorer"), std::string::npos) << Seen();
}

TEST_F(NavigationTest, NothingUnreadAnywhereSaysSoWithoutFallbackAndGoesHomeWithIt) {
  NextConf(false);
  EXPECT_EQ(board::Tables().currentConf, 0);
  EXPECT_NE(Seen().find("Det finns inga möten med olästa texter i."_cp437), std::string::npos);
  NextConf(true);
  EXPECT_EQ(board::Tables().currentConf, kUser);
}

TEST_F(NavigationTest, ADeletedConferenceLeavesTheMembershipListWhenFirstCounted) {
  // An erased name is what marks a conference as deleted; the membership itself is still there
  // until ComputeCounts meets it.
  board::Board().names.SetName(513, common::ErasedName("Allmänt"_cp437));
  ComputeCounts(513);
  EXPECT_NE(Seen().find("Raderat möte <513> tas bort ur medlemslistan..."_cp437), std::string::npos);
  EXPECT_FALSE(common::FindMember(board::CurrentUser().user, 513));
  EXPECT_FALSE(board::Tables().counts.IsKnown(513));
}

TEST_F(NavigationTest, AConferenceDeletedUnderTheUserSendsHimToTheMailbox) {
  GoToConf(514, true);
  ASSERT_EQ(board::Tables().currentConf, 514);
  // Proves that access was granted before the deletion, so the refusal below comes from the erased
  // name.
  EXPECT_TRUE(session::CheckConfAccess());
  board::Board().names.SetName(514, common::ErasedName("Datorer"));
  ClearSeen();
  EXPECT_FALSE(session::CheckConfAccess());
  EXPECT_EQ(board::Tables().currentConf, kUser);
  EXPECT_NE(Seen().find("Du har inte rätt att vara medlem i detta möte, utträder."_cp437), std::string::npos)
      << Seen();
  EXPECT_FALSE(common::FindMember(board::CurrentUser().user, 514));
}

TEST_F(NavigationTest, ReadRightsDecideWhetherAMoveHappens) {
  MakeConference(515, "Hemligt", common::kRightsClosed, 1);
  // Standing in 514 first makes a refused move visible as an unchanged current conference.
  GoToConf(514, true);
  ClearSeen();
  GoToConf(515, true);
  EXPECT_EQ(board::Tables().currentConf, 514);  // stays where he was
  EXPECT_NE(Seen().find("Du har inte rätt att gå till Hemligt."_cp437), std::string::npos) << Seen();
}

TEST_F(NavigationTest, ExpertsGetAHintInsteadOfTheJoinQuestion) {
  MakeConference(515, "Nytt", common::kRightsOpen, 1);
  board::CurrentUser().user.record.UserFlags |= testing::FlagBit(common::UserFlag::kExpert);
  GoToConf(515, false);
  // The move itself succeeds; only the membership is missing, as the last check shows.
  EXPECT_EQ(board::Tables().currentConf, 515);
  EXPECT_NE(Seen().find("OBS! Du är inte medlem i mötet"_cp437), std::string::npos) << Seen();
  EXPECT_FALSE(common::FindMember(board::CurrentUser().user, 515));
}

}  // namespace
}  // namespace kvix::reading
