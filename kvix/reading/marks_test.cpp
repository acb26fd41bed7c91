// kvix/reading/marks_test.cpp: the marked list at its limits and with marks
// of texts deleted since, on a scratch store through the store routines.
#include "kvix/reading/marks.h"

#include <gtest/gtest.h>

#include <string>

#include "common/git.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/text/test_cp437.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::uint16_t kOpen = 513;

class MarksTest : public testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeConference(kOpen, "Allmänt"_cp437, common::kRightsOpen, 1);
    LogIn(kUser);
  }
  // The command as typed with a text number (a fresh store numbers from 1).
  std::string Run(void (*command)(std::uint16_t), std::uint16_t index) {
    // Emptied first so that the returned string holds this command's output alone; a "markerad."
    // left from an earlier call would otherwise satisfy a later search.
    ClearSeen();
    // Texts are indexed from 0 but typed from 1, so index 3 is typed, and answered, as text 4.
    board::Program().argBuffer = std::to_string(index + 1);
    command(0);
    return text::testing::Utf8(Seen());
  }
  // A reference to the session's own list, not a copy, so it shows what the last command left
  // there. It needs the login done in SetUp.
  std::vector<std::uint16_t>& Marks() { return *board::CurrentUser().user.markedList; }
};

TEST_F(MarksTest, TheSixtyFifthMarkIsRefusedUntilOneIsTakenAway) {
  std::vector<std::uint16_t> texts;
  for (int i = 0; i < 65; ++i) texts.push_back(Write({kOpen}));
  for (int i = 0; i < 64; ++i) ASSERT_NE(Run(MarkCommand, texts[i]).find("markerad."), std::string::npos) << i;
  EXPECT_NE(Run(MarkCommand, texts[64]).find("Du kan bara markera max 64 texter."), std::string::npos);
  EXPECT_NE(Run(UnmarkCommand, texts[3]).find("Text 4 avmarkerad."), std::string::npos);
  EXPECT_NE(Run(UnmarkCommand, texts[3]).find("Text 4 är inte markerad."), std::string::npos);
  // One mark has just been removed, leaving 63 and room for another, so this refusal can only come
  // from the check for duplicates, not from the limit.
  EXPECT_NE(Run(MarkCommand, texts[5]).find("Text 6 är redan markerad."), std::string::npos);
  EXPECT_NE(Run(MarkCommand, texts[64]).find("Text 65 markerad."), std::string::npos);
  EXPECT_EQ(Marks().size(), kMaxMarks);
}

TEST_F(MarksTest, ListingDropsEveryMarkOfADeletedTextAndListsTheRest) {
  const std::uint16_t a = Write({kOpen});
  const std::uint16_t b = Write({kOpen});
  const std::uint16_t c = Write({kOpen});
  const std::uint16_t d = Write({kOpen});
  for (std::uint16_t index : {a, b, c, d}) Run(MarkCommand, index);
  // The two deleted texts are neighbours in the list: a loop that erased an entry and then stepped
  // on would miss the second.
  board::Board().system.git.MarkDeleted(b);
  board::Board().system.git.MarkDeleted(c);
  ClearSeen();
  // The last Run left "4" here, and the listing is to run without an argument.
  board::Program().argBuffer.clear();
  ListMarkedCommand(0);
  const std::string seen = text::testing::Utf8(Seen());
  std::size_t dropped = 0;
  for (std::size_t at = seen.find("Texten raderad, tar bort den ur markeringslistan."); at != std::string::npos;
       at = seen.find("Texten raderad", at + 1))
    ++dropped;
  EXPECT_EQ(dropped, 2u) << seen;
  EXPECT_EQ(Marks(), (std::vector<std::uint16_t>{a, d}));
  EXPECT_NE(seen.find("     1 "), std::string::npos) << seen;
  EXPECT_NE(seen.find("     4 "), std::string::npos) << seen;
  // Dropped marks do not count as left out; that notice is for texts the viewer may not read.
  EXPECT_EQ(seen.find("Utelämnade"), std::string::npos) << seen;
}

}  // namespace
}  // namespace kvix::reading
