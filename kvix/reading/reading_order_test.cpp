// kvix/reading/reading_order_test.cpp: the reading order on damaged and
// changing stores, which a caller cannot produce through commands: texts
// deleted or moved while they wait on the stack or a queue, `Parent` links
// and comment lists that form circles or point forward, and more waiting
// comments than the stack holds. Real store files in a scratch directory,
// the real display, output recorded from the line.
#include "kvix/reading/reading_order.h"

#include <gtest/gtest.h>

#include <set>

#include "kvix/board/board_store.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/default_command.h"
#include "kvix/reading/read_commands.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/reading/text_access.h"
#include "kvix/reading/tree_commands.h"
#include "kvix/reading/tree_walk.h"
#include "kvix/text/test_cp437.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::uint16_t kOpen = 513;
constexpr std::uint16_t kClosed = 514;

class ReadingOrderTest : public testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeConference(kOpen, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kClosed, "Hemligt", common::kRightsClosed, 1);
    LogIn(kUser);
    board::CurrentUser().user.record.Level = 5;  // no operator's rights in the closed conference
    Join(kOpen);
    LookUpDefaultRows();
  }

  // A text of user 1 in the open conference; a comment when parent is given.
  std::uint16_t WriteText(std::optional<std::uint16_t> parent = std::nullopt) {
    common::TextHeader h;
    h.Author = 1;
    h.Subject = "Test";
    if (parent) {
      h.Parent = *parent;
      h.ParentAuthor = 1;
      h.ToName = "Sysop Sysopsson";
    }
    std::vector<std::uint16_t> receivers{kOpen};
    const std::uint32_t global = board::Board().texts.AddText(
        h, receivers, [](common::BodyAppender& out) { return out.Append("Hej\r"); });
    EXPECT_NE(global, 0u);
    return static_cast<std::uint16_t>(global - 1);
  }

  common::TextHeader Header(std::uint16_t index) {
    common::TextHeader h;
    EXPECT_TRUE(board::BoardTexts().mGetHeader(index, h, common::kTextHeader));
    return h;
  }

  // RETURN after RETURN until RETURN would tell the time; the texts shown.
  std::vector<std::int32_t> ReadWithReturn() {
    std::vector<std::int32_t> shown;
    for (int turn = 0; turn < 1000; ++turn) {
      const int row = DefaultCommand();
      if (row == DefaultRowIndex(DefaultRow::kNextComment)) ReadCommand(static_cast<std::uint16_t>(ReadKind::kNextComment));
      else if (row == DefaultRowIndex(DefaultRow::kNextText)) ReadCommand(static_cast<std::uint16_t>(ReadKind::kNextText));
      else break;
      shown.push_back(board::Reading().currentText);
    }
    return shown;
  }
};

TEST_F(ReadingOrderTest, CommentsDeletedMovedOrPastTheStoreWhileWaitingArePassedOver) {
  const std::uint16_t root = WriteText();
  const std::uint16_t deleted = WriteText(root);
  const std::uint16_t moved = WriteText(root);
  const std::uint16_t kept = WriteText(root);
  GoToConf(kOpen, true);
  ASSERT_TRUE(ShowText(root, DisplayRequest{}, /*markRead=*/true));
  ASSERT_EQ(board::Reading().commentStack, (std::vector<std::uint16_t>{kept, moved, deleted}));

  board::Board().system.git.MarkDeleted(deleted);
  common::TextHeader h = Header(moved);
  const std::vector<std::uint16_t> closed{kClosed};
  board::BoardTexts().WriteReceivers(moved, h, closed);
  board::Reading().selected.Add(390);  // beyond the store's end
  ClearSeen();

  EXPECT_EQ(DefaultCommand(), DefaultRowIndex(DefaultRow::kNextComment));
  EXPECT_TRUE(board::Reading().selected.Empty());
  ReadCommand(static_cast<std::uint16_t>(ReadKind::kNextComment));
  EXPECT_EQ(board::Reading().currentText, kept);
  EXPECT_EQ(text::testing::Utf8(Seen()).find("Texten är raderad"), std::string::npos) << Seen();
  EXPECT_EQ(text::testing::Utf8(Seen()).find("Du har inte rätt"), std::string::npos) << Seen();
}

TEST_F(ReadingOrderTest, DamagedLinksNeverMakeTheTreeWalkLoop) {
  struct Case {
    const char* damage;
    bool parentOfRootIsChild;  // the root's Parent points forward to its comment
    bool commentListsCircle;   // the comment's list names the root again
  };
  const Case cases[] = {{"parent forward", true, false}, {"comment lists circle", false, true}, {"both", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    const std::uint16_t root = WriteText();
    const std::uint16_t child = WriteText(root);
    if (c.parentOfRootIsChild) {
      common::TextHeader h = Header(root);
      h.Parent = child;
      h.ToName = "Sysop Sysopsson";
      board::BoardTexts().PutHeader(root, h);
    }
    if (c.commentListsCircle) {
      common::TextHeader h = Header(child);
      h.Rpl[0] = root;
      h.RplCount = 1;
      board::BoardTexts().PutHeader(child, h);
    }
    struct Counter final : TreeVisitor {
      bool Visit(const VisitedText& text) override {
        visits.push_back(text.index);
        return true;
      }
      std::vector<std::uint16_t> visits;
    };
    for (TreeMode mode : {TreeMode::kBranch, TreeMode::kTree}) {
      Counter counter;
      WalkTree(child, mode, counter);
      EXPECT_LE(counter.visits.size(), 2u);
      EXPECT_EQ(std::set<std::uint16_t>(counter.visits.begin(), counter.visits.end()).size(), counter.visits.size());
    }
    EXPECT_GE(TreeRoot(child), 0);
  }
}

TEST_F(ReadingOrderTest, MoreWaitingCommentsThanTheStackHoldsAreAllReadStill) {
  // A root with 50 comments, the first with 50 of its own, its first again
  // with 50: 98 wait when the third fifty come, and 20 do not fit.
  const std::uint16_t root = WriteText();
  std::uint16_t parent = root;
  std::set<std::int32_t> all{root};
  for (int level = 0; level < 3; ++level) {
    std::uint16_t first = 0;
    for (int i = 0; i < 50; ++i) {
      const std::uint16_t comment = WriteText(parent);
      if (i == 0) first = comment;
      all.insert(comment);
    }
    parent = first;
  }
  GoToConf(kOpen, true);
  ClearSeen();
  const std::vector<std::int32_t> shown = ReadWithReturn();
  EXPECT_NE(Seen().find("rsPtr = 128  128"), std::string::npos);
  EXPECT_EQ(std::set<std::int32_t>(shown.begin(), shown.end()), all);
  EXPECT_EQ(shown.size(), all.size()) << "every text read once";
  EXPECT_EQ(board::Tables().Unread(kOpen), 0);
}

TEST_F(ReadingOrderTest, ReturnReadsDepthFirstInTheOrderTheCommentsWereWritten) {
  const std::uint16_t root = WriteText();
  const std::uint16_t first = WriteText(root);
  const std::uint16_t second = WriteText(root);
  const std::uint16_t third = WriteText(root);
  const std::uint16_t firstOfFirst = WriteText(first);
  const std::uint16_t other = WriteText();
  GoToConf(kOpen, true);
  EXPECT_EQ(ReadWithReturn(), (std::vector<std::int32_t>{root, first, firstOfFirst, second, third, other}));
}

TEST_F(ReadingOrderTest, ACommentReadElsewhereIsTakenOffTheStackUnseen) {
  const std::uint16_t root = WriteText();
  const std::uint16_t readElsewhere = WriteText(root);
  const std::uint16_t next = WriteText(root);
  GoToConf(kOpen, true);
  ASSERT_TRUE(ShowText(root, DisplayRequest{}, /*markRead=*/true));
  const std::vector<std::uint16_t> receivers{kOpen};
  common::MarkRead(board::CurrentUser().user, readElsewhere, receivers, true, board::Tables().counts);
  EXPECT_EQ(ReadWithReturn(), (std::vector<std::int32_t>{next}));
}

TEST_F(ReadingOrderTest, ABrokenTreeIsSaidAndWalkedFromWhereTheClimbStopped) {
  const std::uint16_t orphan = WriteText();
  const std::uint16_t comment = WriteText(orphan);
  common::TextHeader h = Header(orphan);
  h.ToName = "Sysop Sysopsson";  // a comment whose commented text is gone
  board::BoardTexts().PutHeader(orphan, h);
  GoToConf(kOpen, true);
  ClearSeen();
  board::Program().argBuffer = std::to_string(comment + 1);
  SkipOrRereadCommand(1);  // "hoppa träd"
  const std::string seen = text::testing::Utf8(Seen());
  EXPECT_NE(seen.find("Trädet brutet men vi försöker ändå."), std::string::npos) << seen;
  EXPECT_NE(seen.find("Hoppade över två texter."), std::string::npos) << seen;
  EXPECT_EQ(board::Tables().Unread(kOpen), 0);
  EXPECT_EQ(board::CurrentUser().user.record.TextsRead, 0u) << "skipped texts are not counted as read";
}

TEST_F(ReadingOrderTest, ATextTheDisplayRefusesIsPassedOnceAndReadingGoesOn) {
  const std::uint16_t damaged = WriteText();
  const std::uint16_t next = WriteText();
  common::TextHeader h = Header(damaged);
  h.Gn += 100;  // the GIT and the header disagree: the display refuses the text
  board::BoardTexts().PutHeader(damaged, h);
  GoToConf(kOpen, true);
  const std::vector<std::int32_t> shown = ReadWithReturn();
  ASSERT_EQ(shown.size(), 2u) << "RETURN offered the refused text again";
  EXPECT_EQ(shown.back(), next);
  EXPECT_FALSE(TextIsRead(damaged)) << "a text never shown stays unread";
}

// A member of a conference he may not read (obligatory ones are joined
// whatever their rights) is not sent there by RETURN: it tells the time.
TEST_F(ReadingOrderTest, ReturnPassesOverAConferenceTheUserMayNotRead) {
  Join(kClosed);
  common::TextHeader h;
  h.Author = 1;
  h.Subject = "Hemligt";
  std::vector<std::uint16_t> receivers{kClosed};
  ASSERT_NE(board::Board().texts.AddText(h, receivers, [](common::BodyAppender& out) { return out.Append("x\r"); }),
            0u);
  GoToConf(kOpen, true);
  EXPECT_EQ(NextUnreadConf(), 0u);
  EXPECT_EQ(DefaultCommand(), DefaultRowIndex(DefaultRow::kTime));
}

}  // namespace
}  // namespace kvix::reading
