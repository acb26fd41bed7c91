// kvix/session/session_turn_test.cpp: turns of the session loop as a caller
// types them: abbreviations, the ambiguity question, the special first
// characters, unknown commands and the logout commands.
#include <gtest/gtest.h>

#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/session/session_commands.h"
#include "kvix/session/session_loop.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {

using namespace platform::cp437_literals;

namespace {

using testing::FlagBit;
using testing::SessionStoreTest;

class SessionTurnTest : public SessionStoreTest {
 protected:
  void Start(std::uint32_t flags) {
    LogIn(kUser, flags);
    session::SessionBegin();
    board::Program().sessionState = 0;
    GoToConf(kUser, true);
    ClearSeen();
  }
  // One turn with the caller's keys; returns what the caller saw after the prompt.
  std::string Turn(std::string_view keys) {
    keys_.Type(keys);
    ClearSeen();
    session::SessionTurn();
    return Seen();
  }
  static bool Has(const std::string& seen, std::string_view text) {
    return seen.find(text) != std::string::npos;
  }
};

TEST_F(SessionTurnTest, TiesAreListedAndResolvedByNumberOrGivenUp) {
  Start(FlagBit(common::UserFlag::kSerious));
  // 3 is out of range and asked again; 1 ("Ändra lapp") finds no conference for notes.
  std::string seen = Turn("ä l\r3\r1\r"_cp437);
  EXPECT_TRUE(Has(seen, "  1) Ändra lapp"_cp437)) << seen;
  EXPECT_TRUE(Has(seen, "  2) Ändra lösenord"_cp437)) << seen;
  EXPECT_TRUE(Has(seen, "Flertydigt. Välj 1-2 eller ge nytt kommando: "_cp437)) << seen;
  EXPECT_TRUE(Has(seen, "Det finns inget möte för lappar."_cp437)) << seen;  // the chosen row ran

  seen = Turn("n\r\r");
  EXPECT_TRUE(Has(seen, "Flertydigt. Välj 1-6 eller ge nytt kommando: "_cp437)) << seen;
  EXPECT_FALSE(Has(seen, "Kommandot ej implementerat.")) << seen;

  seen = Turn("n\r!var\r");  // a reply in the line editor's style is a new command
  EXPECT_TRUE(Has(seen, "Du befinner dig i Brevlådan"_cp437)) << seen;
}

TEST_F(SessionTurnTest, SpecialFirstCharactersAndUnknownCommands) {
  Start(FlagBit(common::UserFlag::kSerious));
  EXPECT_FALSE(Has(Turn(".vad som helst\r"), "kommando"));
  EXPECT_TRUE(Has(Turn("xyzzy\r"), "Felaktigt kommando."));
  EXPECT_TRUE(Has(Turn("tiden nu\r"), "Felaktigt kommando."));
  EXPECT_TRUE(Has(Turn("12\r"), "Texten finns inte."));  // reads text 12, which this store lacks
  EXPECT_TRUE(Has(Turn("+\r"), "Det finns inga möten med olästa texter i."_cp437));
  EXPECT_TRUE(Has(Turn("var\r"), "Du befinner dig i Brevlådan"_cp437));
}

TEST_F(SessionTurnTest, TheTypedLineIsNeverAFormat) {
  EXPECT_EQ(session::NonsenseReply(0, "%s%n%x"), "Monkey + keyboard = '%s%n%x'.");
  EXPECT_EQ(session::NonsenseReply(7, "x"), "NO CARRIER");
  Start(0);
  const std::string seen = Turn("%n%s\r");
  EXPECT_FALSE(Has(seen, "Kommandot")) << seen;  // some nonsense reply, no crash
}

TEST_F(SessionTurnTest, LogoutAsksTheNoviceAndNotTheExpert) {
  Start(0);
  std::string seen = Turn("logga\rn");
  EXPECT_TRUE(Has(seen, "Vill du verkligen logga ut?")) << seen;
  EXPECT_EQ(board::Program().sessionState, 0);
  seen = Turn("logga\rj");
  EXPECT_EQ(board::Program().sessionState, 1);

  Start(FlagBit(common::UserFlag::kExpert));
  seen = Turn("logga\r");
  EXPECT_FALSE(Has(seen, "Vill du verkligen")) << seen;
  EXPECT_EQ(board::Program().sessionState, 1);

  // "logga" takes no argument, so "logga ut nu" never reaches it from the
  // prompt; handed an argument all the same, even an expert confirms.
  Start(FlagBit(common::UserFlag::kExpert));
  EXPECT_FALSE(Has(Turn("logga ut nu\r"), "Vill du verkligen"));
  board::Program().argBuffer = "nu";
  keys_.Type("n");
  session::LogoutCommand(0);
  EXPECT_TRUE(Has(Seen(), "Vill du verkligen logga ut?")) << Seen();
  EXPECT_EQ(board::Program().sessionState, 0);

  Start(0);
  seen = Turn("börja\rj"_cp437);
  EXPECT_TRUE(Has(seen, "Vill du verkligen börja om?"_cp437)) << seen;
  EXPECT_EQ(board::Program().sessionState, 2);
}

TEST_F(SessionTurnTest, ListCommandsHonoursTheLevel) {
  Start(0);
  board::CurrentUser().user.record.Level = 1;
  std::string seen = Turn("lista kommandon radera\r");
  EXPECT_TRUE(Has(seen, "Radera presentation") == false) << seen;  // level 2 rows hidden from level 1
  EXPECT_TRUE(Has(seen, "Okänt kommando."_cp437)) << seen;
  board::CurrentUser().user.record.Level = 8;
  seen = Turn("lista kommandon radera\r");
  EXPECT_TRUE(Has(seen, "Radera text")) << seen;
  EXPECT_FALSE(Has(seen, "Radera användare"_cp437)) << seen;
  EXPECT_TRUE(Has(seen, "4 kommandon.")) << seen;
}

}  // namespace
}  // namespace kvix::reading
