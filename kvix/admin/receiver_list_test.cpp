// kvix/admin/receiver_list_test.cpp: adding, removing and moving receivers
// and deleting texts, on a store built through the store routines, with the
// rights of the session user deciding; every message the refusals and
// successes print, the conference lists afterwards, and the store check.
#include "kvix/admin/receiver_list.h"

#include <gtest/gtest.h>

#include "kvix/admin/receiver_commands.h"
#include "kvix/admin/text_deletion.h"
#include "kvix/reading/listing_test_support.h"

namespace kvix::admin {
namespace {

using namespace platform::cp437_literals;
using reading::testing::Shows;

// The tests build conferences and texts in a temporary store, log in a user at a chosen level, and
// then run a command through Do or call the receiver routines directly. What counts as a result is
// the message on the screen together with the state left behind: the receivers in the text's
// header, the conference lists, or the list in memory. Where a change touches several of these,
// CheckedStore confirms that they still agree. LogInAs comes after WriteText when the command must
// run as somebody other than the writer.
constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kDatorer = 514;
constexpr std::uint16_t kSlutet = 515;  // closed: only its creator writes
constexpr std::uint16_t kOther = 3;

class ReceiverTest : public reading::testing::ListingTest {
 protected:
  // The base fixture has to come first, since the user and the conferences are created in the
  // store it prepares. The table test also calls this by hand between its cases, so it must be
  // repeatable after TearDown.
  void SetUp() override {
    ListingTest::SetUp();
    MakeUser(kOther, "Ola Olsson");
    // User 1 is the creator of all three conferences. The refusal expected for Slutet holds
    // because kUser is not that creator and the closed default rights give no write right.
    MakeConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kDatorer, "Datorer", common::kRightsOpen, 1);
    MakeConference(kSlutet, "Slutet", common::kRightsClosed, 1);
  }
  // The operation's numeric value is the command row's argument, so this takes the same way in as
  // a typed command. The argument is the part after the command, such as a text number, a comma
  // and a receiver; keys are the answers to questions asked on the way, as "j" for a deletion. The
  // result is the output to search with Shows.
  std::string Do(ReceiverOperation op, std::string_view argument, std::string_view keys = "") {
    return Run(ReceiverCommand, static_cast<std::uint16_t>(op), argument, keys);
  }
  // Commands take a text's global number while the store routines take its local index, so every
  // index typed into a command passes through here.
  std::string Number(std::uint16_t index) { return std::to_string(board::Board().texts.l2Global(index)); }
  static bool Holds(const std::vector<std::uint16_t>& list, std::uint16_t index) {
    return std::find(list.begin(), list.end(), index) != list.end();
  }
};

TEST_F(ReceiverTest, EachOperationAnswersByTheRightsOfTheUser) {
  // The last two fields are the membership expected afterwards. The text starts in Allmänt alone,
  // so a refusal always reads true, false; a successful add gives true, true and a move false,
  // true.
  struct Case {
    const char* name;
    std::uint16_t author;
    std::uint8_t level;
    ReceiverOperation op;
    std::string receiver;
    const char* shows;
    bool inAllmant, inDatorer;
  };
  // The rows vary one condition at a time. For instance, kOther at level 5 is refused an add that
  // the same user at level 9 is allowed, which shows that the level and not authorship decided.
  const Case cases[] = {
      {"author adds", kUser, 5, ReceiverOperation::kAdd, "Datorer", "Datorer adderad som mottagare.", true, true},
      {"author adds a copy", kUser, 5, ReceiverOperation::kAddCopy, "Datorer", "Datorer adderad som kopiemottagare.",
       true, true},
      {"someone else adds", kOther, 5, ReceiverOperation::kAdd, "Datorer",
       "Du har inte rätt att addera mottagare till texten."_cp437, true, false},
      {"operator adds for the author", kOther, 9, ReceiverOperation::kAdd, "Datorer",
       "Datorer adderad som mottagare.", true, true},
      {"no write right in the receiver", kUser, 5, ReceiverOperation::kAdd, "Slutet",
       "Du har inte rätt att addera Slutet som mottagare."_cp437, true, false},
      {"already a receiver", kUser, 5, ReceiverOperation::kAdd, "Allmänt"_cp437,
       "Allmänt är redan mottagare till texten."_cp437, true, false},
      {"not a receiver", kUser, 5, ReceiverOperation::kRemove, "Datorer", "Datorer är inte mottagare."_cp437, true,
       false},
      {"the only receiver", kUser, 5, ReceiverOperation::kRemove, "Allmänt"_cp437,
       "Texten har bara en mottagare.", true, false},
      {"someone else removes", kOther, 5, ReceiverOperation::kRemove, "Allmänt"_cp437,
       "Du har inte rätt att subtrahera Allmänt som mottagare."_cp437, true, false},
      {"author moves", kUser, 5, ReceiverOperation::kMove, "Datorer", "Texten flyttad till Datorer.", false, true},
      {"someone else moves", kOther, 5, ReceiverOperation::kMove, "Datorer", "Texten ej flyttad.", true, false},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp for the first case and will run TearDown after the last,
    // so only the cases between need the pair. Without it a text or membership from one case could
    // decide the next.
    if (!first) {  // each case on a store of its own
      TearDown();
      SetUp();
    }
    first = false;
    const std::uint16_t text = WriteText(kUser, {kAllmant});
    LogInAs(c.author, c.level, {kAllmant});
    // The text is written by kUser in every case, and the command is run by the case's own user,
    // so "someone else" means not the author.
    const std::string seen = Do(c.op, Number(text) + ", " + c.receiver);
    EXPECT_TRUE(Shows(seen, c.shows)) << seen;
    EXPECT_EQ(Holds(ListOf(kAllmant), text), c.inAllmant);
    EXPECT_EQ(Holds(ListOf(kDatorer), text), c.inDatorer);
  }
}

TEST_F(ReceiverTest, AddingOneselfIsReadAtOnceAndRemovingLeavesTheOthers) {
  const std::uint16_t text = WriteText(kUser, {kAllmant});
  LogInAs(kUser, 5, {kAllmant});
  // The name belongs to kUser, so this adds the writer's own mailbox as a second receiver.
  const std::string added = Do(ReceiverOperation::kAdd, Number(text) + ", " + "Zuv Zuvsson");
  EXPECT_TRUE(Shows(added, "Zuv Zuvsson adderad som mottagare.")) << added;
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader | common::kTextReceivers, &receivers));
  ASSERT_EQ(receivers.size(), 2u);
  // Besides the mailbox number the entry must carry the read bit, as the user adding himself has
  // the text in front of him. Comparing the whole entry also proves that the copy bit is clear.
  EXPECT_EQ(receivers[1], kUser | common::kReceiverRead);
  EXPECT_TRUE(Holds(ListOf(kUser), text));

  // This removal is allowed only because the add above left two receivers; with Allmänt alone it
  // would be refused as the text's last one.
  EXPECT_TRUE(Shows(Do(ReceiverOperation::kRemove, Number(text) + ", Allmänt"_cp437),
                    "Allmänt subtraherad som mottagare."_cp437));
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader | common::kTextReceivers, &receivers));
  // The remaining entry must keep its read bit when the list is written back without Allmänt.
  EXPECT_EQ(receivers, std::vector<std::uint16_t>{kUser | common::kReceiverRead});
  EXPECT_FALSE(Holds(ListOf(kAllmant), text));
  EXPECT_TRUE(CheckedStore().empty());
}

TEST_F(ReceiverTest, AMovedTextIsInItsNewConferenceOnlyAlsoWhenItWasThereAlready) {
  // Datorer is a receiver from the start. A plain add would answer that it already is one, but a
  // move must succeed and drop Allmänt.
  const std::uint16_t text = WriteText(kUser, {kAllmant, kDatorer});
  LogInAs(kUser, 5, {kAllmant});
  EXPECT_TRUE(Shows(Do(ReceiverOperation::kMove, Number(text) + ", Datorer"), "Texten flyttad till Datorer."));
  EXPECT_FALSE(Holds(ListOf(kAllmant), text));
  EXPECT_TRUE(Holds(ListOf(kDatorer), text));
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader | common::kTextReceivers, &receivers));
  // Exactly one entry: the move must not add Datorer a second time beside the one it had.
  EXPECT_EQ(receivers, std::vector<std::uint16_t>{kDatorer});
  EXPECT_TRUE(CheckedStore().empty());
}

TEST_F(ReceiverTest, ABadTextNumberChangesNothing) {
  const std::uint16_t text = WriteText(kUser, {kAllmant});
  LogInAs(kUser, 5, {kAllmant});
  // A number followed by a stray letter must be refused whole, not read up to the letter and
  // applied to the text that exists.
  EXPECT_TRUE(Shows(Do(ReceiverOperation::kAdd, Number(text) + "x, Datorer"), "Ogiltigt textnummer."));
  // The "j" is ready in case a question comes, so a missing check for the text would show as a
  // deletion and not as a wait for input.
  EXPECT_TRUE(Shows(Do(ReceiverOperation::kDelete, "99", "j"), "Texten finns inte."));
  EXPECT_FALSE(Holds(ListOf(kDatorer), text));
  EXPECT_TRUE(Holds(ListOf(kAllmant), text));
}

TEST_F(ReceiverTest, AnAnonymousTextKeepsItsReceivers) {
  const std::uint16_t text = WriteText(kUser, {kAllmant});
  common::TextHeader h;
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader));
  // The flag is set directly in the stored header, which the command then fetches for itself.
  h.TextFlags |= common::kTextAnonymous;
  board::BoardTexts().PutHeader(text, h);
  // The user is both the author and at the highest level, so neither of these can lift the
  // refusal.
  LogInAs(kUser, 10, {kAllmant});
  EXPECT_TRUE(Shows(Do(ReceiverOperation::kAdd, Number(text) + ", Datorer"),
                    "Du kan inte ändra mottagare för en anonym text."_cp437));
  EXPECT_FALSE(Holds(ListOf(kDatorer), text));
}

// The comments' links and the parent's list, the spilled part included.
TEST_F(ReceiverTest, DeletingATextBreaksItsCommentsLinksAndLeavesTheStoreClean) {
  const std::uint16_t root = WriteText(kUser, {kAllmant}, "Rot");
  std::vector<std::uint16_t> comments;
  // Seven comments are enough to push the last one out of the header's own slots and into the
  // spilled part of the root's list.
  for (int i = 0; i < 7; ++i)
    comments.push_back(WriteText(kOther, {kAllmant}, "K", root));
  // A comment on the comment to be deleted, so that the deletion has both a parent to unlink from
  // and a child to cut loose.
  const std::uint16_t reply = WriteText(kOther, {kAllmant}, "Svar", comments[6]);
  LogInAs(kUser, 5, {kAllmant});
  board::Reading().currentText = comments[6];

  // The author of a comment in the spilled part of the root's list deletes it.
  LogInAs(kOther, 5, {kAllmant});
  board::Reading().currentText = comments[6];
  // With no number given the command takes the current text, which is why currentText is set after
  // the login.
  const std::string seen = Do(ReceiverOperation::kDelete, "", "j");
  EXPECT_TRUE(Shows(seen, "Vill du verkligen radera texten?")) << seen;
  EXPECT_TRUE(Shows(seen, "Text " + Number(comments[6]) + " raderad.")) << seen;
  // The session pointer named the deleted text and must be cleared along with it.
  EXPECT_EQ(board::Reading().currentText, board::kNoText);
  EXPECT_TRUE(board::Board().system.git.GitNumber(comments[6]).deleted);
  EXPECT_FALSE(Holds(ListOf(kAllmant), comments[6]));

  common::TextHeader h;
  ASSERT_TRUE(board::BoardTexts().mGetHeader(root, h, common::kTextHeader));
  // The first six comments must survive in their order, only the seventh being gone.
  std::vector<std::uint16_t> left(comments.begin(), comments.begin() + 6);
  EXPECT_EQ(board::BoardTexts().ReadComments(h), left);
  ASSERT_TRUE(board::BoardTexts().mGetHeader(reply, h, common::kTextHeader));
  EXPECT_EQ(h.Parent, common::kNoParent);
  EXPECT_FALSE(h.ToName.empty());  // still a comment, to a text that is gone
  EXPECT_TRUE(Holds(ListOf(kAllmant), reply));
  const std::vector<std::string> problems = CheckedStore();
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(ReceiverTest, AUserWhoMayNotAdministerEveryReceiverDeletesOnlyWhereHeMay) {
  MakeConference(516, "Egen", common::kRightsOpen, kOther);  // Ola created it: he administers it
  // One receiver that Ola may administer and one that he may not, in a text he did not write: the
  // deletion can only go half-way.
  const std::uint16_t text = WriteText(kUser, {kAllmant, 516});
  LogInAs(kOther, 5, {kAllmant});
  const std::string seen = Do(ReceiverOperation::kDelete, Number(text), "j");
  EXPECT_TRUE(Shows(seen, "Egen subtraherad som mottagare.")) << seen;
  EXPECT_TRUE(Shows(seen, "Du har inte rätt att subtrahera Allmänt som mottagare."_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Texten ej raderad.")) << seen;
  // Allmänt still holds the text, so it must remain live although the command took Egen away.
  EXPECT_FALSE(board::Board().system.git.GitNumber(text).deleted);
  EXPECT_TRUE(Holds(ListOf(kAllmant), text));
  EXPECT_FALSE(Holds(ListOf(516), text));
  EXPECT_TRUE(CheckedStore().empty());
}

TEST_F(ReceiverTest, CheckingANewTextsReceiversDropsWhereTheWriterMayNotWriteAndDuplicates) {
  LogInAs(kUser, 5, {kAllmant});
  // Five entries, three of which must go: Slutet for want of the write right, the second Allmänt
  // as a duplicate, and Datorer only because it is a copy, since its rights are open.
  std::vector<std::uint16_t> receivers{kAllmant, kSlutet, kAllmant, static_cast<std::uint16_t>(kDatorer | common::kReceiverCopy),
                                       static_cast<std::uint16_t>(kUser | common::kReceiverRead)};
  ClearSeen();
  CheckReceivers(receivers, /*isComment=*/false, /*dropCopies=*/true);
  EXPECT_TRUE(Shows(Seen(), "Slutet borttagen från mottagarlistan."_cp437)) << Seen();
  EXPECT_TRUE(Shows(Seen(), "Datorer borttagen från mottagarlistan."_cp437)) << Seen();
  // The survivors keep their order, and the writer's own entry keeps its read bit.
  EXPECT_EQ(receivers, (std::vector<std::uint16_t>{kAllmant, static_cast<std::uint16_t>(kUser | common::kReceiverRead)}));
}

TEST_F(ReceiverTest, AnUnsavedListChangesInMemoryOnly) {
  LogInAs(kUser, 5, {kAllmant});
  std::vector<std::uint16_t> receivers{kAllmant};
  common::TextHeader h;
  // The author is filled in by hand since no stored text supplies the header.
  h.Author = kUser;
  ReceiverEdit edit{ReceiverOperation::kAdd, "Datorer", 0};
  EXPECT_TRUE(EditReceivers(receivers, h, kUnsavedText, edit));
  edit = {ReceiverOperation::kRemove, "Allmänt"_cp437, 0};
  EXPECT_TRUE(EditReceivers(receivers, h, kUnsavedText, edit));
  edit = {ReceiverOperation::kRemove, "Datorer", 0};
  EXPECT_TRUE(EditReceivers(receivers, h, kUnsavedText, edit));  // nothing stored yet: the last may go
  EXPECT_TRUE(receivers.empty());
  // The add succeeded in the list, yet the conference must not have heard of it.
  EXPECT_TRUE(ListOf(kDatorer).empty());
}

}  // namespace
}  // namespace kvix::admin
