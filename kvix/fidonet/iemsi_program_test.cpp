// The interactive EMSI login through a real line: the real kvix behind
// lined, and a scripted terminal that speaks the EMSI sequences: it answers
// the request with its user information (once damaged, then whole), and
// acknowledges the server information.
//
// The store: the sysop (1) and Ada (2); Bo (3) is there so that his name
// cannot serve as an alias.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kvix/fidonet/emsi_packets.h"
#include "kvix/fidonet/emsi_sequence.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"

namespace kvix::fidonet {
namespace {

using parser::testing::ScriptedCall;
using reading::testing::StoreFiller;

constexpr char kPassword[] = "hemlig";

void FillStore(const std::filesystem::path& store) {
  StoreFiller f(store);
  f.System().BbsName = "Kvix {Test} BBS";
  f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
  f.AddUser(2, "Ada Abrahamsson", kPassword, 5, {});
  f.AddUser(3, "Bo Bengtsson", kPassword, 5, {});
}

std::string UserInfo(std::string_view name, std::string_view alias, std::string_view password) {
  return "{" + EscapeEmsiField(name) + "}{" + EscapeEmsiField(alias) + "}{Lund}{}{046-123456}{" +
         EscapeEmsiField(password) + "}{}{ANSI,24,80,0}{ZMO}{}{}{Script,1.0,Linux}{}";
}

// Logs in by EMSI; `damaged` sends a packet with a wrong CRC first.
void EmsiLogIn(ScriptedCall& call, std::string_view name, std::string_view alias, bool damaged) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("**EMSI_IRQ8E08"));
  ASSERT_TRUE(call.WaitFor("Anv{ndarnamn: "));
  const std::string packet = DataSequence(kEmsiIci, UserInfo(name, alias, "HEMLIG"));
  if (damaged) {
    std::string bad = packet;
    bad.back() = bad.back() == '0' ? '1' : '0';
    call.Send(bad + "\r");
    ASSERT_TRUE(call.WaitFor("**EMSI_NAKEEC3"));
  }
  call.Send(packet + "\r");
  ASSERT_TRUE(call.WaitFor("**EMSI_ISI"));
  ASSERT_TRUE(call.WaitFor("{KVIX,0.90}{Kvix {{Test}} BBS}{"));
  ASSERT_TRUE(call.WaitFor("\r"));
  call.Send("**EMSI_ACKA490\r**EMSI_ACKA490\r");
}

bool AtPrompt(ScriptedCall& call) { return call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 8000) >= 0; }

TEST(IemsiProgramTest, TheTerminalLogsInWithoutTypingAndTheConsoleNeverShowsThePassword) {
  ScriptedCall call("iemsi_login");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  EmsiLogIn(call, "Ada Abrahamsson", "Fantomen", true);
  ASSERT_TRUE(AtPrompt(call)) << call.Caller().Unconsumed();
  call.Send("anonym\r");  // the alias is the session's anonymous name: this drops it
  EXPECT_TRUE(call.WaitFor("Du \xe4r inte anonym l\xe4ngre."));
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
  // Whatever reached the program's output, the password is not in it; the
  // reports themselves are pinned where they are made (emsi_sequence_test).
  const std::string console = call.Console();
  EXPECT_EQ(console.find("HEMLIG"), std::string::npos) << console;
  EXPECT_EQ(console.find("hemlig"), std::string::npos) << console;
}

TEST(IemsiProgramTest, AnAliasThatIsAUsersNameIsDropped) {
  ScriptedCall call("iemsi_alias");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  EmsiLogIn(call, "Ada Abrahamsson", "bo bengtsson", false);
  ASSERT_TRUE(AtPrompt(call)) << call.Caller().Unconsumed();
  call.Send("anonym\r");  // not anonymous: the command asks for a name
  EXPECT_TRUE(call.WaitFor("Anonymt namn: "));
  call.Send("\r");
  ASSERT_TRUE(AtPrompt(call));
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
}

TEST(IemsiProgramTest, AnUnknownNameIsRefusedLikeATypedOne) {
  ScriptedCall call("iemsi_unknown");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  EmsiLogIn(call, "Nobody Known", "", false);
  EXPECT_TRUE(call.WaitFor("Felaktigt namn eller l|senord."));
  EXPECT_TRUE(call.WaitFor("Vill du logga in som ny anv{ndare"));
  call.Caller().Hangup();
  call.Finish();
  EXPECT_EQ(call.Console().find("HEMLIG"), std::string::npos);
}

}  // namespace
}  // namespace kvix::fidonet
