// Writing through a real line: a store made by kvixsetup and given its users
// through the store routines, lined on loopback, the kvix binary, and
// callers who write texts, comments and letters with the line editor, read
// each other's texts, and drop the line while writing.
//
// The store: the conference "Allmänt" (513), open to all; the sysop (1), Ada
// (2) and Bo (3), of level 5, members of Allmänt, seeing the board in ISO
// Latin 1 and typing in it.
#include "kvix/writing/compose_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/user_record.h"
#include "common/user_store.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/prompt_caller_test_support.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
using parser::testing::BinaryPath;
using parser::testing::ScriptedCall;
using reading::testing::Latin1;
using reading::testing::Has;
using reading::testing::PromptCaller;
using reading::testing::StoreChecks;
using reading::testing::StoreFiller;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kSysop = 1;
constexpr std::uint16_t kAda = 2;
constexpr std::uint16_t kBo = 3;
constexpr char kPassword[] = "hemlig";

void FillStore(const std::filesystem::path& store) {
  StoreFiller f(store);
  f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
  f.AddUser(kSysop, "Sysop Sysopsson", kPassword, 10, {});
  f.AddUser(kAda, "Ada Abrahamsson", kPassword, 5, {kAllmant});
  f.AddUser(kBo, "Bo Bengtsson", kPassword, 5, {kAllmant});
}

std::uint16_t TextCount(const std::filesystem::path& store) {
  StoreFiller f(store);
  return f.System().TextCount;
}

// A command that starts a text, the subject typed ("" keeps the one given),
// the body's lines, and the message "!spara" must end in.
struct Writing {
  const char* command;
  const char* subject;
  std::vector<std::string> lines;
  const char* saved;
};

void Write(PromptCaller& caller, const Writing& w) {
  SCOPED_TRACE(w.command);
  ASSERT_TRUE(caller.TypeUntil(w.command, "Ärende: "));
  int line = 1;
  ASSERT_TRUE(caller.TypeUntil(w.subject, "  1:"));
  for (const std::string& text : w.lines) ASSERT_TRUE(caller.TypeUntil(text, std::to_string(++line) + ":"));
  const std::string reply = caller.Type("!spara");
  EXPECT_TRUE(Has(reply, w.saved)) << reply;
}

TEST(WritingProgramTest, ATextIsReadCommentedAndTheCommentIsReadNextByReturn) {
  ScriptedCall call("writing_flow");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());

  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  Write(ada, {"inlägg allmänt", "Hej alla", {"Första raden.", "Andra raden."}, "Text 1 sparad."});
  ada.LogOut();

  PromptCaller bo(call, kPassword);
  ASSERT_TRUE(bo.LogIn("Bo Bengtsson"));
  std::string shown;  // RETURN: to Allmänt if need be, then the new text
  for (int i = 0; i < 3 && !Has(shown, "Första raden."); ++i) shown += bo.Type("");
  EXPECT_TRUE(Has(shown, "Första raden.\r\nAndra raden.")) << shown;
  EXPECT_TRUE(Has(shown, "Ada Abrahamsson")) << shown;
  Write(bo, {"kommentera", "", {"En kommentar."}, "Text 2 sparad."});
  Write(bo, {"personligt 1", "", {"Ett svar bara till dig."}, "Text 3 sparad."});
  Write(bo, {"brev ada", "Ett brev", {"Hej Ada."}, "Text 4 sparad."});
  bo.LogOut();

  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  const std::string letters = ada.Type("");
  EXPECT_TRUE(Has(letters, "Ett svar bara till dig.") || Has(letters, "Hej Ada.")) << letters;
  std::string rest;
  for (int i = 0; i < 4 && !Has(rest, "En kommentar."); ++i) rest += ada.Type("");
  EXPECT_TRUE(Has(rest, "En kommentar.")) << rest;
  EXPECT_TRUE(Has(rest, "Kommentar till text 1")) << rest;
  ada.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));
}

// The line drops in the middle of a text: the session ends, nothing of the
// text reaches the store, and the store checks clean.
TEST(WritingProgramTest, ACarrierDropWhileWritingSavesNothing) {
  ScriptedCall call("writing_drop");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ASSERT_TRUE(ada.TypeUntil("inlägg allmänt", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("Halvfärdig", "  1:"));
  ASSERT_TRUE(ada.TypeUntil("En rad som aldrig sparas.", "  2:"));
  call.Caller().Hangup();
  EXPECT_EQ(call.Finish(), 2);
  EXPECT_EQ(TextCount(call.Store()), 0);
  EXPECT_TRUE(StoreChecks(call.Store()));
}

// A full-screen editor user: a scripted editor stands in for the program
// the sysop chose. It shows what it was handed, takes a line the caller
// types through the relay, and leaves its text in "MSGTMP".
class ExternalEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(call_.Ready());
    FillStore(call_.Store());
    {
      StoreFiller f(call_.Store());
      common::User ada = common::LoadUser(kAda, common::kAllParts, f.System().GitCapacity);
      ada.record.UserFlags |= 1u << static_cast<unsigned>(common::UserFlag::kFullScreenEditor);
      // Not the line editor for local conferences, which a new user has.
      ada.record.UserFlags &= ~(1u << static_cast<unsigned>(common::UserFlag::kLineEditor));
      ada.record.TermType = 1;  // ANSI
      ada.UserDirty |= common::kUserChanged;
      common::SaveUser(kAda, ada, true);
    }
    out_ = call_.Store().parent_path() / "seen";
    std::filesystem::create_directories(out_);
    const std::filesystem::path editor = out_ / "editor.sh";
    std::ofstream(editor) << "#!/bin/sh\n"
                             "pwd > '" << out_.string() << "/cwd'\n"
                             "cp MSGINF '" << out_.string() << "/msginf'\n"
                             "cat SYSTEM.LOG > '" << out_.string() << "/systemlog'\n"
                             "[ -f MSGTMP ] && cat MSGTMP\n"
                             "echo EDITOR READY\n"
                             "read line\n"
                             "[ \"$line\" = quit ] && exit 0\n"
                             "printf '%s\\r\\nRad tva\\r\\n\\r\\n' \"$line\" > MSGTMP\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    ASSERT_EQ(platform::RunProgram({BinaryPath("kvixsetup").string(),
                                    {"set", call_.Store().string(), "editor.command", editor.string() + " MSGTMP"}}),
              0);
  }

  ScriptedCall call_{"writing_external"};
  std::filesystem::path out_;
};

TEST_F(ExternalEditorTest, TheEditorsTextIsSavedAndACommentFindsTheQuotation) {
  PromptCaller ada(call_, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ASSERT_TRUE(ada.TypeUntil("inlägg allmänt", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("Fullskärm", "EDITOR READY"));
  ASSERT_TRUE(ada.TypeUntil("Skrivet i editorn", "Kommando (+,-,K,S,F,B,Ä,L,?) -> "));
  EXPECT_TRUE(Has(ada.Type("s"), "Text 1 sparad."));

  EXPECT_EQ(parser::testing::ReadWholeFile(out_ / "msginf"),
            std::string("Ada Abrahamsson\r\n\r\nFullskärm\r\n1\r\nAllmänt\r\nNO\r\n"_cp437));  // as stored
  EXPECT_EQ(parser::testing::ReadWholeFile(out_ / "systemlog"),
            "---------- Mon\r\n> 00.00.00  Ada Abrahamsson on-line at 38400 baud\r\n");
  std::string cwd = parser::testing::ReadWholeFile(out_ / "cwd");
  while (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
  EXPECT_NE(std::filesystem::path(cwd), call_.Store());
  EXPECT_FALSE(std::filesystem::exists(cwd)) << "the work directory outlived the text";
  const std::string bodies = parser::testing::ReadWholeFile(call_.Store() / "dat/msgtxt.dat");
  EXPECT_EQ(bodies.substr(0, bodies.find('\0')), "Skrivet i editorn\rRad tva");

  // A comment: the editor starts from the quotation; thrown away at the prompt.
  ASSERT_TRUE(ada.TypeUntil("kommentera 1", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("", "EDITOR READY"));
  const std::string& seen = call_.Caller().Text();
  EXPECT_NE(seen.find(" * Quoting a message from Ada Abrahamsson"), std::string::npos);
  EXPECT_NE(seen.find(" > Skrivet i editorn"), std::string::npos);
  EXPECT_NE(seen.find(" > Rad tva"), std::string::npos);
  ASSERT_TRUE(ada.TypeUntil("quit", "Kommando (+,-,K,S,F,B,Ä,L,?) -> "));
  call_.Send("b");
  ASSERT_TRUE(call_.WaitFor("Kasta bort texten? "));
  ada.Type("j");
  ada.LogOut();
  EXPECT_EQ(TextCount(call_.Store()), 1);
  EXPECT_TRUE(StoreChecks(call_.Store()));
}

// The caller's screen as a terminal shows it: what the caller received so
// far, drawn by tmux in a window of the editor's size.
std::string ScreenOf(const std::string& received, const std::filesystem::path& dir) {
  const std::filesystem::path raw = dir / "screen.raw";
  std::ofstream(raw, std::ios::binary) << received;
  const std::string socket = "-L kvixwriting" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
  const std::filesystem::path shown = dir / "screen.txt";
  // The window is read until tmux has drawn the whole stream (its last
  // line is the editor's help line), at most 5 s.
  const std::string tmux = "tmux " + socket + " -f /dev/null ";
  const std::string script = tmux + "new-session -d -x 80 -y 24 -s caller \"cat '" + raw.string() +
                             "'; sleep 30\" && for i in $(seq 50); do " + tmux + "capture-pane -p -t caller > '" +
                             shown.string() + "'; grep -q Exit '" + shown.string() +
                             "' && break; sleep 0.1; done; " + tmux + "kill-server";
  platform::RunProgram({"/bin/sh", {"-c", script}});
  return parser::testing::ReadWholeFile(shown);
}

// The editor a new store is set up with: Debian's restricted nano.
TEST(RestrictedNanoTest, ATextWrittenInRnanoIsSaved) {
  if (!platform::FindProgram("rnano")) GTEST_SKIP() << "rnano is not installed (Debian package nano)";
  if (!platform::FindProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  ScriptedCall call("writing_rnano");
  ASSERT_TRUE(call.Ready());
  FillStore(call.Store());
  {
    StoreFiller f(call.Store());
    common::User ada = common::LoadUser(kAda, common::kAllParts, f.System().GitCapacity);
    ada.record.UserFlags |= 1u << static_cast<unsigned>(common::UserFlag::kFullScreenEditor);
    ada.record.UserFlags &= ~(1u << static_cast<unsigned>(common::UserFlag::kLineEditor));
    ada.record.TermType = 1;  // ANSI
    ada.UserDirty |= common::kUserChanged;
    common::SaveUser(kAda, ada, true);
  }
  PromptCaller ada(call, kPassword);
  ASSERT_TRUE(ada.LogIn("Ada Abrahamsson"));
  ASSERT_TRUE(ada.TypeUntil("inlägg allmänt", "Ärende: "));
  ASSERT_TRUE(ada.TypeUntil("I nano", "New File"));
  const std::size_t editorStart = call.Caller().Text().rfind("Laddar editorn...");
  call.Send("Skrivet i nano\rRad tva");  // two lines, saved by nano with LF line ends
  ASSERT_TRUE(call.WaitFor("Rad tva"));
  const std::string screen = ScreenOf(call.Caller().Text().substr(editorStart), call.Store().parent_path());
  EXPECT_NE(screen.find("Skrivet i nano"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MSGTMP"), std::string::npos) << screen;
  call.Send("\x18");  // Ctrl-X: leave, and save the buffer
  ASSERT_TRUE(call.WaitFor("Save modified buffer"));
  call.Send("y");
  ASSERT_TRUE(call.WaitFor("File Name to Write"));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor(Latin1("Kommando (+,-,K,S,F,B,Ä,L,?) -> ")));
  ASSERT_TRUE(ada.TypeUntil("s", "Text 1 sparad."));
  const std::string bodies = parser::testing::ReadWholeFile(call.Store() / "dat/msgtxt.dat");
  EXPECT_EQ(bodies.substr(0, bodies.find('\0')), "Skrivet i nano\rRad tva");
  ada.LogOut();
  EXPECT_TRUE(StoreChecks(call.Store()));
}

}  // namespace
}  // namespace kvix::writing
