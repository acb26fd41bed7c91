// kvix/admin/conference_program_test.cpp: running the board's conferences
// from inside it, through a real line: a store made by kvixsetup and given its
// users and texts through the store routines, lined on loopback, the kvix
// binary, and the store check of kvixsetup after every call.
//
// The store: "Allmänt" (513) and "Nyheter" (514) open to all, created by the
// sysop; "Kaffe" (515) and "Lunch" (516) created by Ada. In Kaffe Bo's text
// "Ensam" has no other receiver, his "Delad" is in Allmänt too. Allmänt is
// obligatory, Nyheter listed where login does not join it. Ada has level
// 3 and the privilege to create local conferences; Nyheter takes the
// presentations. Everybody sees the board in ISO Latin 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/conference_store.h"
#include "common/name_table.h"
#include "common/system_record.h"
#include "common/user_store.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/prompt_caller_test_support.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"

namespace kvix::admin {
namespace {

using namespace platform::cp437_literals;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;
using reading::testing::Latin1;
using reading::testing::Has;
using reading::testing::PromptCaller;
using reading::testing::StoreChecks;
using reading::testing::StoreFiller;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kNyheter = 514;
constexpr std::uint16_t kKaffe = 515;
constexpr std::uint16_t kLunch = 516;
constexpr std::uint16_t kSysop = 1;
constexpr std::uint16_t kAda = 2;
constexpr std::uint16_t kBo = 3;
constexpr char kPassword[] = "hemlig";

// The filler's conferences are the sysop's; these belong to their users.
void GiveConference(std::uint16_t conference, std::uint16_t creator) {
  common::NameTable names = common::NameTable::Load();
  common::ConferenceStore confs(names);
  common::ConferenceRecord c;
  ASSERT_EQ(confs.LoadConf(conference, c, common::kConfRecord), 0);
  c.Creator = creator;
  c.ConfDirty = common::kConfRecordChanged;
  confs.ucSaveConf(conference, c, true);
}

void GrantPrivileges(std::uint16_t user, std::uint16_t privileges, std::uint16_t capacity) {
  common::User u = common::LoadUser(user, common::kAllParts, capacity);
  u.record.Privileges = privileges;
  u.UserDirty |= common::kUserChanged;
  common::SaveUser(user, u, true);
}

struct Store {
  std::uint16_t ensam = 0;
  std::uint16_t delad = 0;
};

Store FillStore(const std::filesystem::path& store) {
  Store s;
  StoreFiller f(store);
  f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
  f.AddConference(kNyheter, "Nyheter", common::kRightsOpen);
  f.AddConference(kKaffe, "Kaffe", common::kRightsOpen);
  f.AddConference(kLunch, "Lunch", common::kRightsOpen);
  f.System().ConfCount = 4;
  f.System().PresentationConf = kNyheter;
  // Allmänt is obligatory; Nyheter only in the places that are not read at login.
  f.System().AutoConfs.fill(0);
  f.System().AutoConfs[0] = kAllmant;
  f.System().AutoConfs[16] = kNyheter;
  f.AddUser(kSysop, "Sysop Sysopsson", kPassword, 10, {kAllmant});
  f.AddUser(kAda, "Ada Abrahamsson", kPassword, 3, {kKaffe, kLunch});
  f.AddUser(kBo, "Bo Bengtsson", kPassword, 5, {kAllmant, kKaffe});
  s.ensam = f.Write(kBo, {kKaffe}, "Ensam");
  s.delad = f.Write(kBo, {kKaffe, kAllmant}, "Delad");
  GiveConference(kKaffe, kAda);
  GiveConference(kLunch, kAda);
  GrantPrivileges(kSysop, 0x7F, f.System().GitCapacity);
  GrantPrivileges(kAda, 1u << static_cast<unsigned>(common::Privilege::kCreateLocal), f.System().GitCapacity);
  return s;
}

bool GitEntryDeleted(const std::filesystem::path& store, std::uint16_t index) {
  const std::string system = ReadWholeFile(store / "dat/system.dat");
  const auto bytes = std::as_bytes(std::span(system));
  return (platform::GetU32(bytes, common::kSystemRecordSize + 4u * index) & 0x80000000u) != 0;
}

TEST(ConferenceProgramTest, ALevelThreeUserCreatesJoinsLeavesReordersAndDeletesConferences) {
  ScriptedCall call("conference_lifecycle");
  ASSERT_TRUE(call.Ready());
  const Store s = FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));

  // A new local conference with the defaults: the menu a level-3 user sees has six items.
  ASSERT_TRUE(ada.Until("skapa möte Fika\r", "Mötesnamn: "));
  ASSERT_TRUE(ada.Until("\r", "Lokalt"));
  ASSERT_TRUE(ada.Until("\r", "Välj 1-6 : "));
  ASSERT_TRUE(ada.Until("\r", "Du är inte medlem, vill du bli det"));
  ada.Keys("j");
  std::string reply = ada.Keys("lista möten\r");
  EXPECT_TRUE(Has(reply, "Fika")) << reply;

  // Leaving through the membership list, a question for each conference
  // behind the mailbox; the obligatory Allmänt, joined at login, stays.
  ASSERT_TRUE(ada.Until("utträda *\r", "Vill du utträda ur Kaffe?"));
  ASSERT_TRUE(ada.Until("n", "Vill du utträda ur Lunch?"));
  ASSERT_TRUE(ada.Until("j", "Vill du utträda ur Allmänt?"));
  ASSERT_TRUE(ada.Until("j", "Vill du utträda ur Fika?"));
  reply = ada.Keys("n");
  EXPECT_FALSE(Has(reply, "obligatoriskt")) << reply;

  // Joining every conference: one question for each one not yet joined.
  ASSERT_TRUE(ada.Until("medlem *\r", "Bli medlem i "));
  ASSERT_TRUE(ada.Until("\r", "Vill du bli medlem i Nyheter"));
  ASSERT_TRUE(ada.Until("j", "Vill du bli medlem i Lunch"));
  reply = ada.Keys("n");
  EXPECT_FALSE(Has(reply, "Vill du bli medlem i Fika")) << reply;
  ASSERT_TRUE(ada.Until("medlem *\r", "Bli medlem i "));
  reply = ada.Keys("2\r");
  EXPECT_TRUE(Has(reply, "Du är redan medlem i alla möten.")) << reply;
  reply = ada.Keys("medlem allmänt\r");
  EXPECT_TRUE(Has(reply, "Du är redan medlem i Allmänt")) << reply;

  // Reordering, then leaving one conference and refusing to leave the mailbox.
  for (const char* keys : {"prioritera fika, 1\r", "avprioritera kaffe\r"}) {
    reply = ada.Keys(keys);
    EXPECT_TRUE(Has(reply, "omprioriterat.")) << keys << reply;
  }
  reply = ada.Keys("prioritera lunch\r");
  EXPECT_TRUE(Has(reply, "Du är inte medlem i Lunch")) << reply;
  reply = ada.Keys("utträda allmänt\r");
  EXPECT_TRUE(Has(reply, "Du kan inte utträda ur ett obligatoriskt möte.")) << reply;
  reply = ada.Keys("utträda nyheter\r");
  EXPECT_TRUE(Has(reply, "Du har nu utträtt ur Nyheter")) << reply;
  reply = ada.Keys("utträda brevlådan\r");
  EXPECT_TRUE(Has(reply, "Du kan inte utträda ur din brevlåda")) << reply;

  // Flags by name.
  reply = ada.Keys("slå på fullsk\r");
  EXPECT_TRUE(Has(reply, "(Använd) fullskärmseditor påslagen.")) << reply;
  EXPECT_FALSE(Has(reply, "Det var den innan också.")) << reply;
  reply = ada.Keys("slå på fullsk\r");
  EXPECT_TRUE(Has(reply, "påslagen. Det var den innan också.")) << reply;
  reply = ada.Keys("slå av fullsk\r");
  EXPECT_TRUE(Has(reply, "(Använd) fullskärmseditor avslagen.")) << reply;

  // Deleting the conference one is in, with a text that lives only there and
  // one that lives in Allmänt too.
  ada.Keys("gå kaffe\r");
  ASSERT_TRUE(ada.Until("radera möte kaffe\r", "Vill du verkligen radera möte Kaffe"));
  reply = ada.Keys("j");
  EXPECT_TRUE(Has(reply, "Möte Kaffe raderat.")) << reply;
  EXPECT_TRUE(Has(reply, "Du kan inte befinna dig i ett raderat möte, går till brevlådan.")) << reply;
  reply = ada.Keys("gå kaffe\r");
  EXPECT_FALSE(Has(reply, "Du är nu i")) << reply;
  ada.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store())) << call.Log();
  EXPECT_TRUE(GitEntryDeleted(call.Store(), s.ensam));
  EXPECT_FALSE(GitEntryDeleted(call.Store(), s.delad));

  // Bo reads the shared text in Allmänt; his membership of Kaffe is gone.
  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  bo.Keys("gå allmänt\r");
  reply = bo.Keys("lista texter\r");
  EXPECT_TRUE(Has(reply, "Delad")) << reply;
  EXPECT_FALSE(Has(reply, "Ensam")) << reply;
  reply = bo.Keys("lista möten\r");
  EXPECT_FALSE(Has(reply, " Kaffe")) << reply;
  bo.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store())) << call.Log();

  StoreFiller after(call.Store());
  EXPECT_EQ(after.System().ConfCount, 4);  // Fika came, Kaffe went
  EXPECT_EQ(after.System().TopConf, 517);
  EXPECT_NE(after.System().SysFlags & common::kSysRebuildAreas, 0);
}

TEST(ConferenceProgramTest, RightsAndPresentationsThroughTheLine) {
  ScriptedCall call("conference_rights");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller sysop(call, kPassword);
  ASSERT_TRUE(sysop.LogIn("Sysop Sysopsson"));
  std::string reply = sysop.Keys("radera möte lunch\r");
  EXPECT_TRUE(Has(reply, "Du har inte rätt att radera mötet.")) << reply;
  reply = sysop.Keys("ändra rättigheter ada, lunch\r");
  EXPECT_TRUE(Has(reply, "Du kan inte ändra rättigheter för skaparen.")) << reply;
  // An operator administers a conference without an entry of his own.
  ASSERT_TRUE(sysop.Until("ändra rättigheter bo, allmänt\r", "Administrera"));
  ASSERT_TRUE(sysop.Until("n", "Läsa"));
  ASSERT_TRUE(sysop.Until("n", "Skriva"));
  reply = sysop.Keys("n");
  EXPECT_FALSE(Has(reply, "Kommentera")) << reply;
  sysop.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store())) << call.Log();

  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  reply = bo.Keys("gå allmänt\r");
  EXPECT_TRUE(Has(reply, "Du har inte rätt att gå till Allmänt.")) << reply;
  reply = bo.Keys("medlem allmänt\r");
  EXPECT_TRUE(Has(reply, "Du har inte rätt att bli medlem i Allmänt")) << reply;

  // A presentation, shown and replaced.
  for (const char* words : {"Jag heter Bo.", "Jag heter fortfarande Bo."}) {
    ASSERT_TRUE(bo.Until("ändra presentation\r", "Ärende: "));
    ASSERT_TRUE(bo.Until("Om mig\r", "  1:"));
    ASSERT_TRUE(bo.Until(std::string(words) + "\r", "  2:"));
    reply = bo.Keys("!spara\r");
    EXPECT_TRUE(Has(reply, "sparad.")) << reply;
    reply = bo.Keys("återse presentation bo\r");
    EXPECT_TRUE(Has(reply, words)) << reply;
  }
  EXPECT_TRUE(Has(reply, "fortfarande")) << reply;
  ASSERT_TRUE(bo.Until("radera presentation\r", "Vill du radera din presentation?"));
  reply = bo.Keys("n");
  EXPECT_FALSE(Has(reply, "Presentation raderad.")) << reply;
  bo.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store())) << call.Log();
}

}  // namespace
}  // namespace kvix::admin
