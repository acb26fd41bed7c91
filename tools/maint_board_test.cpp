// The maintenance run seen by a caller of the real board over a real line:
// a caller reads part of a store, the run lets the oldest texts of a
// conference go, and at the next login the caller is shown exactly the
// unread texts that are left, under the numbers they always had, with a
// comment to a text that is gone shown as one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/conference_store.h"
#include "common/name_table.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace tools {
namespace {

using namespace platform::cp437_literals;
using kvix::parser::testing::BinaryPath;
using kvix::parser::testing::ScriptedCall;
using kvix::reading::testing::Latin1;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kNyheter = 514;
constexpr std::uint16_t kAda = 2;
constexpr std::uint16_t kBo = 3;
constexpr char kPassword[] = "hemlig";


// Letter 1 to Ada; in "Allmänt" Rot 2 with the comments Ett 3, Tva 4 and
// Tre 5, and Fyra 6 commenting Ett; in "Nyheter" Nyhet 7. Ada reads the
// letter and Rot before the run.
void FillStore(const std::filesystem::path& store) {
  kvix::reading::testing::StoreFiller f(store);
  f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
  f.AddConference(kNyheter, "Nyheter", common::kRightsOpen);
  f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
  f.AddUser(kAda, "Ada Abrahamsson", kPassword, 5, {kAllmant, kNyheter});
  f.AddUser(kBo, "Bo Bengtsson", kPassword, 5, {kAllmant, kNyheter});
  f.Write(1, {kAda}, "Brevet");
  const auto rot = f.Write(kBo, {kAllmant}, "Rot");
  const auto ett = f.Write(kBo, {kAllmant}, "Ett", rot);
  f.Write(1, {kAllmant}, "Tva", rot);
  f.Write(kBo, {kAllmant}, "Tre", rot);
  f.Write(1, {kAllmant}, "Fyra", ett);
  f.Write(kBo, {kNyheter}, "Nyhet");
}

// "Allmänt" keeps its three newest texts from now on.
void KeepThree(const std::filesystem::path& store) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(store);
  const common::NameTable names = common::NameTable::Load();
  common::ConferenceStore confs(names);
  common::ConferenceRecord c;
  ASSERT_EQ(confs.LoadConf(kAllmant, c, common::kConfRecord), 0);
  c.MaxTexts = 3;
  c.ConfDirty = common::kConfRecordChanged;
  confs.ucSaveConf(kAllmant, c, true);
  std::filesystem::current_path(home);
}

class Caller {
 public:
  explicit Caller(ScriptedCall& call) : call_(call) {}

  bool LogIn() {
    if (!call_.Dial()) return false;
    call_.StartBoard("-p1 -b38400");
    if (!call_.WaitFor("Anv{ndarnamn: ")) return false;
    call_.Send("Ada Abrahamsson\r");
    if (!call_.WaitFor("L|senord    : ")) return false;
    call_.Send(std::string(kPassword) + "\r");
    std::string ignored;
    return WaitForPrompt(ignored);
  }

  std::string Return() {
    call_.Send("\r");
    std::string reply;
    if (!WaitForPrompt(reply)) return "no prompt after RETURN: " + reply;
    return reply;
  }

  void LogOut() {
    call_.Send("logga\r");
    ASSERT_TRUE(call_.WaitFor("Vill du verkligen logga ut?"));
    call_.Send("j");
    EXPECT_EQ(call_.Finish(), 2) << call_.Console();
  }

 private:
  bool WaitForPrompt(std::string& reply) {
    const std::size_t from = call_.Caller().Consumed();
    const bool found = call_.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 6000) >= 0;
    reply = call_.Caller().Text().substr(from);
    return found;
  }

  ScriptedCall& call_;
};

bool Has(const std::string& reply, std::string_view utf8) { return reply.find(Latin1(utf8)) != std::string::npos; }

TEST(MaintBoardTest, ACallerSeesTheUnreadTextsLeftUnderTheirOwnNumbers) {
  ScriptedCall call("maint_board");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  {
    Caller ada(call);
    ASSERT_TRUE(ada.LogIn());
    EXPECT_TRUE(Has(ada.Return(), "kropp-Brevet"));
    EXPECT_TRUE(Has(ada.Return(), "Du befinner dig i Allmänt"));
    EXPECT_TRUE(Has(ada.Return(), "kropp-Rot"));
    ada.LogOut();
  }
  KeepThree(call.Store());
  const std::string setup = BinaryPath("kvixsetup").string();
  ASSERT_EQ(platform::RunProgram({setup, {"maint", call.Store().string()}}), 0);
  ASSERT_EQ(platform::RunProgram({setup, {"check", call.Store().string()}}), 0);

  // Rot and Ett are gone. Ada is back where she left off, in "Allmänt";
  // Tva, Tre and Fyra follow as texts of their own, each a comment to a
  // text that is gone; the letter stays read, so nothing is left after
  // "Nyheter".
  Caller ada(call);
  ASSERT_TRUE(ada.LogIn());
  struct Shown {
    const char* body;
    const char* number;
  };
  for (const Shown s : {Shown{"kropp-Tva", "Text 4 "}, Shown{"kropp-Tre", "Text 5 "}, Shown{"kropp-Fyra", "Text 6 "}}) {
    SCOPED_TRACE(s.body);
    const std::string reply = ada.Return();
    EXPECT_TRUE(Has(reply, s.body)) << reply;
    EXPECT_TRUE(Has(reply, s.number)) << reply;
    EXPECT_TRUE(Has(reply, "Kommentar till text av Bo Bengtsson")) << reply;
  }
  EXPECT_TRUE(Has(ada.Return(), "Du befinner dig i Nyheter"));
  const std::string nyhet = ada.Return();
  EXPECT_TRUE(Has(nyhet, "kropp-Nyhet")) << nyhet;
  EXPECT_TRUE(Has(nyhet, "Text 7 ")) << nyhet;
  EXPECT_TRUE(Has(ada.Return(), "Klockan är"));
  ada.LogOut();
}

}  // namespace
}  // namespace tools
