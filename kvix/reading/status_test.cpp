// kvix/reading/status_test.cpp: the status of users and conferences, the
// rights and member lists, who has read a text, the system information,
// anonymous names and re-export, on a store built through the store
// routines; the short address form of the export list.
#include "kvix/reading/status_command.h"

#include <gtest/gtest.h>

#include "common/fido_setup.h"
#include "common/user_store.h"
#include "kvix/board/anonymous_name.h"
#include "kvix/board/session_start.h"
#include "kvix/reading/anonymous_command.h"
#include "kvix/reading/conference_debug.h"
#include "kvix/reading/conference_lists.h"
#include "kvix/reading/conference_people.h"
#include "kvix/reading/listing_test_support.h"
#include "kvix/reading/reexport.h"
#include "kvix/reading/short_address.h"
#include "kvix/reading/system_information.h"
#include "kvix/reading/text_readers.h"
#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using testing::Shows;

// The numbers decide what StatusCommand shows: 513 and 514 are conferences, 3 is a user.
constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kEcho = 514;
constexpr std::uint16_t kOther = 3;

// Each address is compared with its neighbour in the list. b shares zone and net with a, so only
// the node is left; c has a new net, which brings back net and node; d differs from c in the point
// alone, which leaves ".2".
TEST(ShortAddressTest, EachAddressIsShortenedAgainstTheOneBefore) {
  const ListedAddress a{2, 201, 100, 0}, b{2, 201, 101, 0}, c{2, 202, 5, 1}, d{2, 202, 5, 2}, e{1, 202, 5, 0};
  EXPECT_EQ(ShortAddress(a, std::nullopt), "2:201/100");
  EXPECT_EQ(ShortAddress(b, a), "101");
  EXPECT_EQ(ShortAddress(c, b), "202/5.1");
  EXPECT_EQ(ShortAddress(d, c), ".2");
  // Net 202 and node 5 are the same as in d, yet both are shown: a part is left out only when the
  // parts before it match as well.
  EXPECT_EQ(ShortAddress(e, d), "1:202/5");
}

// Adds a second user and two open conferences created by user 1 to the listing fixture. Protect
// changes the stored user, so the tests see its effect through whatever the commands load.
class StatusTest : public testing::ListingTest {
 protected:
  // The base comes first: MakeUser and MakeConference write to the store it sets up.
  void SetUp() override {
    ListingTest::SetUp();
    MakeUser(kOther, "Ola Olsson");
    MakeConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kEcho, "Eko", common::kRightsOpen, 1);
  }
  // Loads the record alone, since no other part changes, and sets the dirty mark before saving.
  // The address is what the status must hide.
  void Protect(std::uint16_t user) {
    common::User u = common::LoadUser(user, common::kRecordOnly, kCapacity);
    u.record.UserFlags |= testing::FlagBit(common::UserFlag::kProtected);
    u.record.Address1 = "Storgatan 1";
    u.record.RealName = "Ola Olsson";
    u.UserDirty |= common::kUserChanged;
    common::SaveUser(user, u, true);
  }
};

// The same stored user is viewed at two levels. Level 5 must get the notice and no address, level
// 9 the address and no notice, so the two checks always expect opposite results. The address is
// searched for in the whole output, so it may not slip out on another line either.
TEST_F(StatusTest, AProtectedUsersAddressShowsOnlyToOperatorsAndANeverSeenUserWasNeverOn) {
  Protect(kOther);
  struct Case {
    std::uint8_t level;
    bool address;
  };
  for (const Case c : {Case{5, false}, {9, true}}) {
    SCOPED_TRACE(c.level);
    LogInAs(kUser, c.level, {kAllmant});
    const std::string seen = Run(StatusCommand, 0, "ola");
    EXPECT_TRUE(Shows(seen, "Status för Ola Olsson #3\r\n\r\n"_cp437)) << seen;
    EXPECT_TRUE(Shows(seen, "Namn   : Ola Olsson")) << seen;
    EXPECT_EQ(Shows(seen, "Storgatan 1"), c.address) << seen;
    EXPECT_EQ(Shows(seen, "Användaren har begärt skyddad status."_cp437), !c.address) << seen;
    EXPECT_TRUE(Shows(seen, "Senast inloggad: Aldrig")) << seen;
    EXPECT_TRUE(Shows(seen, "Ingen presentation.")) << seen;
  }
  // One's own status is never protected, and lists the memberships.
  const std::string own = Run(StatusCommand, 0, "");
  // The session is still the level 9 login of the loop's last round, with Allmänt as its joined
  // conference.
  EXPECT_TRUE(Shows(own, "Zuv Zuvsson är med i följande möten:\r\n\r\n  1) Allmänt\r\n"_cp437)) << own;
  EXPECT_TRUE(Shows(own, "Totalt ett möte."_cp437)) << own;
}

// With TimeOn at 0, the session is the only source of time: it began 7210 seconds ago, which must
// show as 2 hours. The other user's 0 seconds show that the running session is added to one's own
// time alone.
TEST_F(StatusTest, TheUsersOwnLoggedInTimeIncludesTheRunningSession) {
  LogInAs(kUser, 5, {kAllmant});
  board::CurrentUser().user.record.TimeOn = 0;
  board::SessionStartTime() = platform::NowSeconds() - 2 * 3600 - 10;
  const std::string own = Run(StatusCommand, 0, "");
  const std::string other = Run(StatusCommand, 0, "ola");
  // The start time belongs to the process, so it is put back before the checks and does not reach
  // later tests.
  board::SessionStartTime() = 0;
  EXPECT_TRUE(Shows(own, "Inloggad tid: 2 timmar")) << own;
  EXPECT_TRUE(Shows(other, "Inloggad tid: 0 sekunder")) << other;
}

TEST_F(StatusTest, AnEchoConferencesStatusShowsItsSettingsExportListAndRights) {
  common::ConferenceRecord c;
  ASSERT_EQ(board::BoardConferences().LoadConf(kEcho, c, common::kConfRecord), 0);
  c.ConfType = common::kConfEcho;
  c.EchoTag = "R20_TEST";
  c.ConfFlags = common::kConfStripTearLines;
  c.ExportCount = 3;
  // These are positions in the list of links written below, so 0, 1 and 2 stand for its three
  // addresses in order. The status shows them shortened, as "2:201/100 101 202/5.1".
  c.ExportList = {0, 1, 2};
  c.ConfDirty = common::kConfRecordChanged;
  board::BoardConferences().ucSaveConf(kEcho, c, true);
  common::FidoSetup setup;
  for (common::FidoAddress a : {common::FidoAddress{2, 201, 100, 0}, {2, 201, 101, 0}, {2, 202, 5, 1}}) {
    common::FidoLink link;
    link.address = a;
    setup.links.push_back(link);
  }
  // The relative name lands in the scratch directory, which is the working directory during a
  // test. The file must exist before the command runs, since the addresses come from it.
  ASSERT_TRUE(common::WriteFidoSetup("dat/fido.dat", setup));
  LogInAs(kUser, 5, {kAllmant});
  const std::string seen = Run(StatusCommand, 0, "eko");
  EXPECT_TRUE(Shows(seen, "Status för Eko (ECHO) #514"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Echonamn            : R20_TEST")) << seen;
  EXPECT_TRUE(Shows(seen, "Strippa tearline    : Ja")) << seen;
  EXPECT_TRUE(Shows(seen, "Skickas vidare till : 2:201/100 101 202/5.1 ")) << seen;
  EXPECT_TRUE(Shows(seen, "Rättigheter i Eko:"_cp437)) << seen;
  // User 1 created the conference and so gets "SKAP" in place of single rights. The open default
  // rights read "mlsk": read fills two places, write and comment one each.
  EXPECT_TRUE(Shows(seen, "SKAP *Sysop Sysopsson")) << seen;
  EXPECT_TRUE(Shows(seen, "mlsk  Övriga"_cp437)) << seen;
}

// The same command runs twice on one text. Between the runs only Ola's stored user changes, so the
// new name in the second listing must come from the user files.
TEST_F(StatusTest, MembersAndReadersComeFromTheStoresFiles) {
  const std::uint16_t text = WriteText(kOther, {kAllmant});
  LogInAs(kUser, 5, {kAllmant});
  EXPECT_TRUE(Shows(Run(ListMembersCommand, 0, ""), "Följande personer är med i Allmänt:\r\n\r\n  Zuv Zuvsson"_cp437));
  // The command takes the global number, while WriteText returns the index in the store.
  const std::string number = std::to_string(board::Board().texts.l2Global(text));
  EXPECT_TRUE(Shows(Run(ListReadersCommand, 0, number), "Ingen har läst texten förutom dig själv."_cp437));
  // All parts are loaded because the read bitmap is needed here, unlike in Protect, which needs
  // only the record.
  common::User ola = common::LoadUser(kOther, common::kAllParts, kCapacity);
  ola.readBits->SetRead(text);
  ola.UserDirty |= common::kUserChanged;
  common::SaveUser(kOther, ola, true);
  const std::string seen = Run(ListReadersCommand, 0, number);
  EXPECT_TRUE(Shows(seen, "Följande personer förutom dig själv har läst texten:\r\n  Ola Olsson"_cp437)) << seen;
}

TEST_F(StatusTest, AnotherUsersNewsAreForOperatorsOnly) {
  LogInAs(kUser, 5, {kAllmant});
  EXPECT_TRUE(Shows(Run(ListNewsCommand, 0, "ola"), "Du har inte rätt att se andras nyheter."_cp437));
  // The level changes in the session without a new login, so the command must look at the current
  // user each time it runs.
  board::CurrentUser().user.record.Level = 9;
  EXPECT_TRUE(Shows(Run(ListNewsCommand, 0, "ola"), "Letar efter olästa texter..."_cp437));
}

// Taken as signed 16-bit numbers, 40000 would print as -25536 and 65528 as -8. The yell times are
// minutes since midnight: 510 shows as 08:30 and 1320 as 22:00.
TEST_F(StatusTest, SystemInformationCountsThePastThirtyTwoThousandUnsigned) {
  board::Board().system.record.BbsName = "Testbasen";
  board::Board().system.record.TextCount = 40000;
  board::Board().system.record.GitCapacity = 65528;
  board::Board().system.record.YellFrom = 8 * 60 + 30;
  board::Board().system.record.YellTo = 22 * 60;
  LogInAs(kUser, 5, {kAllmant});
  const std::string seen = Run(SysInfoCommand, 0, "");
  // The record claimed more texts than the store holds, so the real values return right after the
  // run, before anything else uses them.
  board::Board().system.record.TextCount = 0;
  board::Board().system.record.GitCapacity = kCapacity;
  EXPECT_TRUE(Shows(seen, "BBS-namn     : Testbasen")) << seen;
  EXPECT_TRUE(Shows(seen, "Antal texter       : 40000 (65528)")) << seen;
  EXPECT_TRUE(Shows(seen, "Ropa är på         : 08:30 - 22:00"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Processor    : ")) << seen;
}

TEST_F(StatusTest, AnAnonymousNameMayNotBeAUsersName) {
  LogInAs(kUser, 5, {kAllmant});
  struct Case {
    const char* typed;
    const char* shows;
    const char* name;
  };
  // The order counts: the third case sets a name and the empty fourth one removes it. The first
  // differs from the user's name only in case and is still refused; a refused name leaves the
  // anonymous name empty.
  const Case cases[] = {
      {"ola olsson", "Namnet ej unikt eller felaktigt", ""},
      {"Hemlig *", "Namnet ej unikt eller felaktigt", ""},
      {"Den Hemlige", "OK, du är nu anonym med namnet Den Hemlige"_cp437, "Den Hemlige"},
      {"", "Du är inte anonym längre."_cp437, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string seen = Run(AnonymousCommand, 0, c.typed);
    EXPECT_TRUE(Shows(seen, c.shows)) << seen;
    EXPECT_EQ(board::AnonymousName(), c.name);
  }
  // The last case left no name, so one is set again to give the reset something to clear.
  Run(AnonymousCommand, 0, "Den Hemlige");
  board::ResetReadingSession();  // the next session starts under its own name
  EXPECT_EQ(board::AnonymousName(), "");
}

// The text comes from another user, so the session has one message, none read and one unread. Each
// text is listed by global number with the store index in parentheses.
TEST_F(StatusTest, DebugListsTheConferencesTextsAndTheSessionsCounts) {
  const std::uint16_t text = WriteText(kOther, {kAllmant});
  LogInAs(kUser, 7, {kAllmant});
  const std::string seen = Run(DebugConfCommand, 0, "");
  EXPECT_TRUE(Shows(seen, "Messages in conf:\r\n" + std::to_string(board::Board().texts.l2Global(text)) + " (" +
                              std::to_string(text) + ")\r\n"))
      << seen;
  EXPECT_TRUE(Shows(seen, " Conference Allmänt #513\r\n Messages in conf 1\r\n Read messages 0\r\n"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, " nUnread 1\r\n")) << seen;
}

// The text is first made to look sent: bit 0x0008 of FidoAttr is the sent attribute, and
// ExportMark gets a value other than the 0xFFFF expected after the reset. Both are then loaded
// again, since h and c still hold what was there before the command.
TEST_F(StatusTest, ReexportClearsTheSentMarkAndResetsTheExportMarks) {
  const std::uint16_t text = WriteText(kUser, {kAllmant});
  common::TextHeader h;
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader));
  h.FidoAttr |= 0x0008;
  board::BoardTexts().PutHeader(text, h);
  common::ConferenceRecord c;
  ASSERT_EQ(board::BoardConferences().LoadConf(kAllmant, c, common::kConfRecord), 0);
  c.ExportMark = 0;
  c.ConfDirty = common::kConfRecordChanged;
  board::BoardConferences().ucSaveConf(kAllmant, c, true);
  LogInAs(kUser, 10, {kAllmant});
  const std::string number = std::to_string(board::Board().texts.l2Global(text));
  EXPECT_TRUE(Shows(Run(ReexportCommand, 0, number), "Texten markerad för export."_cp437));
  ASSERT_TRUE(board::BoardTexts().mGetHeader(text, h, common::kTextHeader));
  EXPECT_EQ(h.FidoAttr & 0x0008, 0);
  ASSERT_EQ(board::BoardConferences().LoadConf(kAllmant, c, common::kConfRecord), 0);
  EXPECT_EQ(c.ExportMark, 0xFFFF);
  // The first run cleared the attribute, so the text already waits for export and the answer is a
  // different one.
  EXPECT_TRUE(Shows(Run(ReexportCommand, 0, number), "Texten redan markerad för export."_cp437));
}

}  // namespace
}  // namespace kvix::reading
