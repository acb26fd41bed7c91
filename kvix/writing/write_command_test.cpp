// The commands that start a text, on a store built with the store routines
// and the caller's keys scripted: who receives it, who may write to whom,
// where a comment goes, and a text in an anonymous conference.
#include "kvix/writing/write_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/conference_record.h"
#include "kvix/board/anonymous_name.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/key_wait.h"
#include "kvix/reading/session_store_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;

constexpr std::uint16_t kConf = 513;
constexpr std::uint16_t kLinked = 514;
constexpr std::uint16_t kAnonymous = 515;
constexpr std::uint16_t kOther = 3;

// Each test starts with a logged-in user, one more user and three conferences: 513, whose comments
// go to 514, then 514 itself, and the anonymous 515.
class WriteCommandTest : public reading::testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeUser(kOther, "Olle Ohlsson");
    MakeConference(kConf, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kLinked, "Kommentarer", common::kRightsOpen, 1);
    MakeConference(kAnonymous, "Hemliga rummet", common::kRightsOpen, 1);
    Change(kConf, [](common::ConferenceRecord& c) { c.CommentLink = kLinked; });
    Change(kAnonymous, [](common::ConferenceRecord& c) { c.ConfType = common::kConfAnonymous; });
    LogIn(kUser);
    // A command that asks for more keys than were scripted ends the whole test process with code
    // 99, after printing what was shown, instead of waiting for input that never comes.
    parser::ProcessKeyWait().Hooks().endProgram = [this](int) {
      std::fprintf(stderr, "the scripted keys ran out after: %s\n", Seen().c_str());
      std::_Exit(99);
    };
  }

  template <typename F>
  void Change(std::uint16_t number, F change) {
    common::ConferenceRecord c;
    ASSERT_EQ(board::BoardConferences().LoadConf(number, c, common::kConfRecord), 0);
    change(c);
    // Marks the record part as changed for the save that follows.
    c.ConfDirty = common::kConfRecordChanged;
    board::BoardConferences().ucSaveConf(number, c, true);
  }

  // Runs the command with `argument`; a text, if one is started, gets the
  // subject "Test" (or keeps a given one) and one line.
  void Run(std::uint16_t code, const std::string& argument, bool writes) {
    // Cleared first, so a message found in Seen() belongs to this command and not to an earlier
    // one.
    ClearSeen();
    board::Program().argBuffer = argument;
    // Replies take the parent's subject, so a bare Return keeps it; new texts need "Test" typed. A
    // command expected to refuse gets no keys, as unread ones would be left for the next command.
    if (writes) keys_.Type(code >= kWriteComment ? "\rRad\r!spara\r" : "Test\rRad\r!spara\r");
    WriteCommand(code);
  }

  struct Saved {
    common::TextHeader header;
    std::vector<std::uint16_t> receivers;
  };
  Saved Last() {
    Saved s;
    // Indexes start at 0, so the newest text is the count less one. Call this only after a text
    // has been stored: a count of 0 would wrap to 65535.
    const std::uint16_t index = board::Board().system.record.TextCount - 1;
    EXPECT_TRUE(board::Board().texts.mGetHeader(index, s.header, common::kTextHeader | common::kTextReceivers,
                                                &s.receivers));
    // Copy marks are stripped so that tests can compare plain user and conference numbers.
    for (auto& r : s.receivers) r = common::ReceiverNumber(r);
    return s;
  }
};

TEST_F(WriteCommandTest, LettersFollowTheWritersLevel) {
  struct Case {
    std::uint8_t level;
    const char* to;
    std::vector<std::uint16_t> receivers;  // empty: refused
  };
  // The rows cover each side of both limits in Letter: level 1 gets no own copy, level 2 gets one
  // but is refused anyone except the sysop, and level 5 may write to another user.
  const Case cases[] = {
      {1, "Sysop Sysopsson", {1}},  // a guest's letter does not land in its own mailbox
      {2, "Olle Ohlsson", {}},
      {2, "Sysop Sysopsson", {kUser, 1}},
      {5, "Olle Ohlsson", {kUser, kOther}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to + std::string(" at level ") + std::to_string(c.level));
    // Set in the session's record, which is where Letter reads the level.
    board::CurrentUser().user.record.Level = c.level;
    const std::uint16_t before = board::Board().system.record.TextCount;
    Run(kWriteLetter, c.to, !c.receivers.empty());
    // A refusal must show its message and also leave the text count as it was.
    if (c.receivers.empty()) {
      EXPECT_EQ(board::Board().system.record.TextCount, before);
      EXPECT_NE(Seen().find("Du har bara rätt att skriva brev till Sysop."_cp437), std::string::npos) << Seen();
      continue;
    }
    EXPECT_EQ(Last().receivers, c.receivers);
  }
}

TEST_F(WriteCommandTest, ACommentGoesWhereTheConferencesCommentLinkSendsIt) {
  board::CurrentUser().user.record.Level = 5;
  Join(kConf);
  Run(kWriteInConference, "Allmänt"_cp437, true);
  const std::uint16_t parent = board::Board().system.record.TextCount - 1;
  // The caller types 1 for the text at index 0, so this relies on the parent being the first text
  // in the store.
  Run(kWriteComment, "1", true);
  const Saved comment = Last();
  // The parent went to 513, and its comment link replaces that number with 514 instead of adding
  // to it.
  EXPECT_EQ(comment.receivers, std::vector<std::uint16_t>{kLinked});
  EXPECT_EQ(comment.header.Parent, parent);
  EXPECT_EQ(comment.header.Subject, "Test");
  EXPECT_NE(comment.header.TextFlags & common::kTextIsReply, 0);
  // A personal reply to one's own text: the writer's mailbox, once.
  Run(kWritePersonalReply, "1", true);
  // Reply builds {kUser, kUser} here, so this also checks that the repeated mailbox is dropped
  // before the text is stored.
  EXPECT_EQ(Last().receivers, std::vector<std::uint16_t>{kUser});
}

TEST_F(WriteCommandTest, AnAnonymousConferenceHidesTheWriterOnlyUnderAnAnonymousName) {
  board::CurrentUser().user.record.Level = 5;
  Run(kWriteInConference, "Hemliga rummet", true);
  EXPECT_NE(Seen().find("OBS! Du är inte anonym."_cp437), std::string::npos) << Seen();
  // Without an anonymous name the text is still saved, signed by the writer, and the warning is
  // the only difference.
  EXPECT_EQ(Last().header.Author, kUser);
  board::AnonymousName() = "Fantomen";
  Run(kWriteInConference, "Hemliga rummet", true);
  const Saved s = Last();
  EXPECT_EQ(s.header.Author, 0);
  EXPECT_EQ(s.header.AuthorName, "Fantomen");
  EXPECT_NE(s.header.TextFlags & common::kTextAnonymous, 0);
  // The name is reached by reference and outlives the command, so it is cleared to keep later
  // tests from writing anonymously.
  board::AnonymousName().clear();
}

}  // namespace
}  // namespace kvix::writing
