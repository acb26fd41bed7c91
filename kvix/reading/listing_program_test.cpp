// kvix/reading/listing_program_test.cpp: the listing, selection, search,
// move and delete commands as a caller gives them through a real line: the
// store made by kvixsetup and filled through the store routines, lined on
// loopback, the kvix binary, and afterwards the store check of kvixsetup.
//
// The store: in "Allmänt" Bo's "Rot", Ada's "Mitt" and Bo's comment "Svar"
// to it; nothing in "Datorer". Bodies read "kropp-<subject>". Ada sees the
// board in ISO Latin 1.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/prompt_caller_test_support.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using parser::testing::ScriptedCall;
using testing::Has;
using testing::Latin1;
using testing::PromptCaller;
using testing::StoreChecks;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kDatorer = 514;
constexpr char kPassword[] = "hemlig";

TEST(ListingProgramTest, ListSelectSearchMoveAndDeleteThroughTheLineLeaveACleanStore) {
  ScriptedCall call("listing_commands");
  ASSERT_TRUE(call.Ready());
  std::uint16_t mine = 0, answer = 0;
  {
    testing::StoreFiller f(call.Store());
    f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
    f.AddConference(kDatorer, "Datorer", common::kRightsOpen);
    f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
    f.AddUser(2, "Ada Abrahamsson", kPassword, 5, {kAllmant, kDatorer});
    f.AddUser(3, "Bo Bengtsson", kPassword, 5, {kAllmant, kDatorer});
    f.Write(3, {kAllmant}, "Rot");
    mine = f.Write(2, {kAllmant}, "Mitt");
    answer = f.Write(3, {kAllmant}, "Svar", mine);
  }
  const std::string mineNumber = std::to_string(mine + 1);  // a fresh store numbers from 1
  const std::string answerNumber = std::to_string(answer + 1);
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ada.Keys("gå allmänt\r");
  std::string reply = ada.Keys("lista texter\r");
  // The columns come in colours of their own.
  for (const char* column : {"     3    11B ", " Bo Bengtsson ", ">> Ada Abrahamsson ", " Svar"})
    EXPECT_TRUE(Has(reply, column)) << column << " in " << reply;
  EXPECT_LT(reply.find("Svar"), reply.find("Rot")) << reply;  // newest first
  reply = ada.Keys("välj\r");
  EXPECT_TRUE(Has(reply, "Väljer texter till Ada Abrahamsson...")) << reply;
  EXPECT_TRUE(Has(reply, "Valde en text.")) << reply;
  reply = ada.Keys("lista valda\r");
  EXPECT_TRUE(Has(reply, "Svar")) << reply;
  reply = ada.Keys("textsök\r1\rKROPP-ROT\r6\r");
  EXPECT_TRUE(Has(reply, "Sökning påbörjad")) << reply;
  EXPECT_TRUE(Has(reply, "    3 av 3 texter genomsökta, 1 träff(ar)  ")) << reply;
  EXPECT_TRUE(Has(reply, "Valde en text.")) << reply;
  reply = ada.Keys("flytta " + mineNumber + ", datorer\r");
  EXPECT_TRUE(Has(reply, "Texten flyttad till Datorer.")) << reply;
  reply = ada.Keys("lista texter\r");
  EXPECT_FALSE(Has(reply, "Mitt")) << reply;
  reply = ada.Keys("radera text " + answerNumber + "\rj");
  EXPECT_TRUE(Has(reply, "Du har inte rätt att subtrahera Allmänt som mottagare.")) << reply;
  EXPECT_TRUE(Has(reply, "Texten ej raderad.")) << reply;
  reply = ada.Keys("radera text " + mineNumber + "\rj");
  EXPECT_TRUE(Has(reply, "Vill du verkligen radera texten?")) << reply;
  EXPECT_TRUE(Has(reply, "Text " + mineNumber + " raderad.")) << reply;
  ada.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));

  // The deleted text is gone from Datorer; its comment stays in Allmänt.
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ada.Keys("gå datorer\r");
  reply = ada.Keys("lista texter\r");
  EXPECT_TRUE(Has(reply, "Det finns inga texter i mötet.")) << reply;
  ada.Keys("gå allmänt\r");
  reply = ada.Keys("lista texter\r");
  EXPECT_TRUE(Has(reply, "Svar")) << reply;
  ada.LogOut();
}

// The informational commands and the receiver commands, as Bo gives them.
TEST(ListingProgramTest, StatusReadersSystemInformationAndReceiversThroughTheLine) {
  ScriptedCall call("listing_status");
  ASSERT_TRUE(call.Ready());
  std::uint16_t rot = 0;
  {
    testing::StoreFiller f(call.Store());
    f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
    f.AddConference(kDatorer, "Datorer", common::kRightsOpen);
    f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
    f.AddUser(2, "Ada Abrahamsson", kPassword, 5, {kAllmant, kDatorer});
    f.AddUser(3, "Bo Bengtsson", kPassword, 5, {kAllmant, kDatorer});
    rot = f.Write(3, {kAllmant}, "Rot");
  }
  const std::string rotNumber = std::to_string(rot + 1);
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ada.Keys("gå allmänt\r");
  ada.Keys("nästa text\r");  // read in earnest: the read mark reaches the file at logout
  std::string reply = ada.Keys("status bo\r");
  EXPECT_TRUE(Has(reply, "Status för Bo Bengtsson #3")) << reply;
  EXPECT_TRUE(Has(reply, "Bo Bengtsson är med i följande möten:")) << reply;
  reply = ada.Keys("status allmänt\r");
  EXPECT_TRUE(Has(reply, "Rättigheter i Allmänt:")) << reply;
  reply = ada.Keys("lista läsare " + rotNumber + "\r");
  EXPECT_TRUE(Has(reply, "Ingen har läst texten förutom dig själv.")) << reply;
  reply = ada.Keys("sysinfo\r");
  EXPECT_TRUE(Has(reply, "Antal texter       : ")) << reply;
  EXPECT_TRUE(Has(reply, "FOSSIL       : ")) << reply;  // the line driver of the call
  reply = ada.Keys("addera mottagare " + rotNumber + ", datorer\r");
  EXPECT_TRUE(Has(reply, "Du har inte rätt att addera mottagare till texten.")) << reply;
  ada.LogOut();

  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  reply = bo.Keys("lista läsare " + rotNumber + "\r");
  EXPECT_TRUE(Has(reply, "Följande personer förutom dig själv har läst texten:")) << reply;
  EXPECT_TRUE(Has(reply, "Ada Abrahamsson")) << reply;
  reply = bo.Keys("addera kopiemottagare " + rotNumber + ", datorer\r");
  EXPECT_TRUE(Has(reply, "Datorer adderad som kopiemottagare.")) << reply;
  reply = bo.Keys("subtrahera " + rotNumber + ", allmänt\r");
  EXPECT_TRUE(Has(reply, "Allmänt subtraherad som mottagare.")) << reply;
  reply = bo.Keys("subtrahera " + rotNumber + ", datorer\r");
  EXPECT_TRUE(Has(reply, "Texten har bara en mottagare.")) << reply;
  bo.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));
}

}  // namespace
}  // namespace kvix::reading
