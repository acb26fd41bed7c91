// kvix/reading/text_selection_test.cpp: the text list line, "välj",
// "filtrera" and the "lista" commands over texts, on a store built through
// the store routines, with the output as the caller would see it.
#include "kvix/reading/text_selection.h"

#include <gtest/gtest.h>

#include "kvix/reading/author_filter.h"
#include "kvix/reading/listing_test_support.h"
#include "kvix/reading/text_list_line.h"
#include "kvix/reading/text_listings.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using testing::NewText;
using testing::Shows;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kDatorer = 514;
constexpr std::uint16_t kOther = 3;

class SelectionTest : public testing::ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    MakeUser(kOther, "Ola Olsson");
    MakeConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kDatorer, "Datorer", common::kRightsOpen, 1);
  }
  std::string Line(std::uint16_t index) {
    ClearSeen();
    ListLine(index, {});
    return Seen();
  }
};

TEST_F(SelectionTest, ListLineShowsSizeInBytesOrKilobytesAndCutsTheLineAt70) {
  struct Case {
    std::size_t bodyLength;
    const char* size;
  };
  for (const Case c : {Case{1, "    1B "}, {999, "  999B "}, {1000, " 1.00kB"}, {1234, " 1.23kB"}, {31999, "31.99kB"}}) {
    SCOPED_TRACE(c.bodyLength);
    NewText t;
    t.author = kOther;
    t.receivers = {kAllmant};
    t.body = std::string(c.bodyLength, 'x');
    const std::uint16_t index = WriteText(t);
    const std::string number = std::to_string(board::Board().texts.l2Global(index));
    EXPECT_EQ(Line(index), std::string(6 - number.size(), ' ') + number + " " + c.size + " Ola Olsson  Test\r\n");
  }
  NewText root;
  root.author = kOther;
  root.receivers = {kAllmant};
  const std::uint16_t parent = WriteText(root);
  NewText reply = root;
  reply.author = kUser;
  reply.parent = parent;
  reply.subject = std::string(80, 's');
  const std::string line = Line(WriteText(reply));
  EXPECT_NE(line.find(" Zuv Zuvsson >> Ola Olsson  sss"), std::string::npos) << line;
  EXPECT_EQ(line.size(), 70u + 2u) << line;  // the subject cut, then CR LF
}

TEST_F(SelectionTest, ListLineFiltersByAuthorAddresseeOrSubject) {
  NewText t;
  t.author = kOther;
  t.receivers = {kAllmant};
  t.subject = "Om Båtar"_cp437;
  const std::uint16_t index = WriteText(t);
  struct Case {
    const char* argument;
    bool listed;
  };
  for (const Case c : {Case{"<ola", true}, {"<o o", true}, {"<zuv", false}, {">ola", false},
                       {"båt"_cp437, true}, {"BÅT"_cp437, true}, {"bil", false}, {"", true}}) {
    SCOPED_TRACE(c.argument);
    ClearSeen();
    EXPECT_EQ(ListLine(index, ParseListFilter(c.argument)), c.listed);
    EXPECT_EQ(Seen().empty(), !c.listed);
  }
}

TEST_F(SelectionTest, ListTextsIsNewestFirstListUnreadOldestFirstAndTheQueuesHeadFirst) {
  std::vector<std::uint16_t> texts;
  for (const char* subject : {"Ett", "Tva", "Tre"}) {
    NewText t;
    t.author = kOther;
    t.receivers = {kAllmant};
    t.subject = subject;
    texts.push_back(WriteText(t));
  }
  LogInAs(kUser, 5, {kAllmant});
  board::CurrentUser().user.readBits->SetRead(texts[0]);
  const std::string all = Run(ListMsgsCommand, 0, "");
  EXPECT_LT(all.find("Tre"), all.find("Tva"));
  EXPECT_LT(all.find("Tva"), all.find("Ett"));
  const std::string unread = Run(ListMsgsCommand, 1, "");
  EXPECT_EQ(unread.find("Ett"), std::string::npos);
  EXPECT_LT(unread.find("Tva"), unread.find("Tre"));
  EXPECT_TRUE(Shows(Run(ListMsgsCommand, 2, ""), "Det finns inga valda texter."));
  EXPECT_TRUE(Shows(Run(ListMsgsCommand, 3, ""), "Det finns inga sökta texter."_cp437));
  board::Reading().searched.Add(texts[2]);
  board::Reading().searched.Add(texts[1]);
  const std::string searched = Run(ListMsgsCommand, 3, "");
  EXPECT_LT(searched.find("Tre"), searched.find("Tva"));
  const std::string filtered = Run(ListMsgsCommand, 0, "tv");
  EXPECT_TRUE(Shows(filtered, "Söker efter 'tv'...\r\n\r\n"_cp437)) << filtered;
  EXPECT_EQ(filtered.find("Tre"), std::string::npos);
  EXPECT_TRUE(Shows(Run(ListMsgsCommand, 7, ""), "cmdListMsgs() error, unknown flag."));
  GoToConf(kDatorer, true);
  EXPECT_TRUE(Shows(Run(ListMsgsCommand, 0, ""), "Det finns inga texter i mötet."_cp437));
  EXPECT_TRUE(Shows(Run(ListMsgsCommand, 1, ""), "Det finns inga olästa texter i mötet."_cp437));
}

TEST_F(SelectionTest, SelectTakesTheUnreadRepliesToTheUserAndASecondSelectCancels) {
  NewText mine;
  mine.author = kUser;
  mine.receivers = {kAllmant};
  const std::uint16_t own = WriteText(mine);
  NewText reply;
  reply.author = kOther;
  reply.receivers = {kAllmant};
  reply.parent = own;
  reply.subject = "Svar";
  const std::uint16_t answer = WriteText(reply);
  NewText other = reply;
  other.parent.reset();
  other.subject = "Annat";
  WriteText(other);
  NewText elsewhere = reply;
  elsewhere.receivers = {kDatorer};
  elsewhere.subject = "Borta";
  const std::uint16_t away = WriteText(elsewhere);
  LogInAs(kUser, 5, {kAllmant, kDatorer});
  board::CurrentUser().user.readBits->SetRead(own);

  std::string seen = Run(SelectCommand, 0, "");
  EXPECT_TRUE(Shows(seen, "Väljer texter till Zuv Zuvsson..."_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Svar")) << seen;
  EXPECT_FALSE(Shows(seen, "Annat")) << seen;
  EXPECT_FALSE(Shows(seen, "Borta")) << seen;  // another conference without "*"
  EXPECT_TRUE(Shows(seen, "\r\nValde en text.\r\n")) << seen;
  ASSERT_FALSE(board::Reading().selected.Empty());
  EXPECT_EQ(board::Reading().selected.Head(), answer);
  EXPECT_TRUE(Shows(Run(SelectCommand, 0, ""), "Avbryter välj."_cp437));
  EXPECT_TRUE(board::Reading().selected.Empty());

  seen = Run(SelectCommand, 0, "* <ola");
  EXPECT_TRUE(Shows(seen, "Väljer texter från ola..."_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Valde tre texter.")) << seen;
  const auto waiting = board::Reading().selected.Waiting();
  EXPECT_EQ(waiting.back(), away);  // membership order: Allmänt before Datorer
  for (const char* bad : {"*x", "x", "*  x"}) {
    board::Reading().selected.Clear();
    EXPECT_TRUE(Shows(Run(SelectCommand, 0, bad), "Ogiltigt argument.")) << bad;
  }
  board::Reading().selected.Clear();
  EXPECT_TRUE(Shows(Run(SelectCommand, 0, ">nobody"), "Inga texter valda."));
}

// A member who may not read a conference (an obligatory one is joined
// whatever its rights) is never shown what its texts are about.
TEST_F(SelectionTest, SelectPassesOverTextsTheUserMayNotRead) {
  constexpr std::uint16_t kHemligt = 515;
  MakeConference(kHemligt, "Hemligt", common::kRightsClosed, 1);
  NewText open;
  open.author = kOther;
  open.receivers = {kAllmant};
  open.subject = "Synligt";
  const std::uint16_t seenText = WriteText(open);
  NewText closed = open;
  closed.receivers = {kHemligt};
  closed.subject = "Hemlig plan";
  WriteText(closed);
  LogInAs(kUser, 5, {kAllmant, kHemligt});

  const std::string seen = Run(SelectCommand, 0, "* <ola");
  EXPECT_TRUE(Shows(seen, "Synligt")) << seen;
  EXPECT_FALSE(Shows(seen, "Hemlig plan")) << seen;
  EXPECT_TRUE(Shows(seen, "Valde en text.")) << seen;
  const auto waiting = board::Reading().selected.Waiting();
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting.front(), seenText);
}

TEST_F(SelectionTest, SelectStopsAtAFullQueue) {
  for (int i = 0; i < 130; ++i) {
    NewText t;
    t.author = kOther;
    t.receivers = {kAllmant};
    WriteText(t);
  }
  LogInAs(kUser, 5, {kAllmant});
  const std::string seen = Run(SelectCommand, 0, "<ola");
  EXPECT_EQ(board::Reading().selected.Left(), kSelectedQueueSize);
  EXPECT_TRUE(Shows(seen, "Valde 128 texter.")) << seen;
}

TEST_F(SelectionTest, FilterMarksTheAuthorsUnreadTextsReadAndCountsThem) {
  for (std::uint16_t author : {kOther, kUser, kOther}) {
    NewText t;
    t.author = author;
    t.receivers = {kAllmant};
    WriteText(t);
  }
  LogInAs(kUser, 5, {kAllmant});
  const std::uint32_t readBefore = board::CurrentUser().user.record.TextsRead;
  const std::int32_t unreadBefore = board::Tables().Unread(kAllmant);
  const std::string seen = Run(FilterCommand, 0, "ola o");
  EXPECT_TRUE(Shows(seen, "Filtrerar bort texter ifrån 'ola o'.\r\n\r\n"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Filtrerade bort två texter."_cp437)) << seen;
  EXPECT_EQ(board::CurrentUser().user.record.TextsRead, readBefore + 2);
  EXPECT_EQ(board::Tables().Unread(kAllmant), unreadBefore - 2);
  EXPECT_TRUE(Shows(Run(FilterCommand, 0, "", "ola\r"), "Inga texter bortfiltrerade."));
}

}  // namespace
}  // namespace kvix::reading
