// Writing through a real line: a store made by kvixsetup, lined on loopback,
// the kvix binary, and a caller who writes texts, comments and letters with
// the line editor, quotes, saves copies, and drops the line while writing.
// The caller's terminal is Latin-1 with the 7-bit Swedish letters typed
// ("{" for "ä"), as a fresh user's is.
#include "kvix/writing/compose_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "platform/process/run_program.h"

namespace kvix::writing {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

bool StoreChecks(const fs::path& store) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

bool WaitForPrompt(ScriptedCall& call) {
  if (call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 5000) >= 0) return true;
  ADD_FAILURE() << "no main prompt; the board sent: \"" << call.Caller().Unconsumed() << "\"";
  return false;
}

// The first caller registers as the sysop "Zez Azod" and reaches the prompt.
void FirstCallerLogsIn(ScriptedCall& call) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zez Azod\r");
  ASSERT_TRUE(call.WaitFor("Riktigt namn: "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("senord: "));
  call.Send("hemlig\r");
  ASSERT_TRUE(call.WaitFor("Verifiera      : "));
  call.Send("hemlig\r");
  for (const char* prompt : {"Adress (1/3) : ", "Telefon      : ", "delsedatum : "}) {
    ASSERT_TRUE(call.WaitFor(prompt));
    call.Send("\r");
  }
}

void LogOut(ScriptedCall& call) {
  ASSERT_TRUE(WaitForPrompt(call));
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
}

// A command that starts a text, the subject typed (or "" to keep the one
// given), the lines of the body, and the message after "!spara".
struct Writing {
  const char* command;
  const char* subject;
  std::vector<std::string> lines;
  const char* saved;
};

void Write(ScriptedCall& call, const Writing& w) {
  SCOPED_TRACE(w.command);
  ASSERT_TRUE(WaitForPrompt(call));
  call.Send(std::string(w.command) + "\r");
  ASSERT_TRUE(call.WaitFor("\xC4rende: "));
  call.Send(std::string(w.subject) + "\r");
  int number = 1;
  for (const std::string& line : w.lines) {
    ASSERT_TRUE(call.WaitFor(std::to_string(number) + ":"));
    call.Send(line + "\r");
    ++number;
  }
  ASSERT_TRUE(call.WaitFor(std::to_string(number) + ":"));
  call.Send("!spara\r");
  ASSERT_TRUE(call.WaitFor(w.saved));
}

TEST(WritingProgramTest, TextCommentLetterAndPersonalReplyAreSavedWithTheirMessages) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerLogsIn(call);
  const Writing writings[] = {
      {"inl{gg allm{nt", "Hej alla", {"Detta {r en text."}, "Text 1 sparad."},
      {"kommentera 1", "", {"En kommentar."}, "Text 2 sparad."},
      {"brev zez", "Ett brev", {"Till mig sj{lv."}, "Text 3 sparad."},
      {"personligt 1", "", {"Ett personligt svar."}, "Text 4 sparad."},
  };
  for (const Writing& w : writings) Write(call, w);
  if (std::getenv("SHOW")) std::cerr << call.Caller().Text();
  LogOut(call);
  EXPECT_TRUE(StoreChecks(call.Store()));
}

}  // namespace
}  // namespace kvix::writing
