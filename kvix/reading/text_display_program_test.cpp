// kvix/reading/text_display_program_test.cpp: a letter shown over a real
// line: the store made by kvixsetup and filled through the store routines,
// lined on loopback, the kvix binary, and callers whose terminals speak ISO
// Latin 1. The addressee reads it with the whole header; a later reader sees
// the receiver's read mark, which the store kept across the sessions.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using parser::testing::BinaryPath;
using parser::testing::ScriptedCall;

constexpr std::uint16_t kSysop = 1;
constexpr std::uint16_t kAda = 2;
constexpr char kPassword[] = "hemlig";

// A board text (CP437) as an ISO Latin 1 terminal receives it; every
// Swedish letter has the same code point in both.
std::string AsLatin1(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto b = static_cast<unsigned char>(c);
    out += b < 0x80 ? c : static_cast<char>(platform::kCp437Glyphs[b]);
  }
  return out;
}

bool LogIn(ScriptedCall& call, const char* name) {
  if (!call.Dial()) return false;
  call.StartBoard("-p1 -b38400");
  if (!call.WaitFor("Anv{ndarnamn: ")) return false;
  call.Send(std::string(name) + "\r");
  if (!call.WaitFor("L|senord    : ")) return false;
  call.Send(std::string(kPassword) + "\r");
  return call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 6000) >= 0;
}

void LogOut(ScriptedCall& call) {
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
}

TEST(TextDisplayProgramTest, TheAddresseeReadsTheWholeLetterAndLaterReadersSeeItRead) {
  ScriptedCall call("display_letter");
  ASSERT_TRUE(call.Ready());
  {
    testing::StoreFiller f(call.Store());
    f.AddUser(kSysop, "Sysop Sysopsson", kPassword, 10, {});
    f.AddUser(kAda, "Ada Abrahamsson", kPassword, 5, {});
    f.Write(kSysop, {kAda}, "Brevet");
  }

  ASSERT_TRUE(LogIn(call, "Ada Abrahamsson"));
  const std::size_t from = call.Caller().Consumed();
  call.Send("hela 1\r");
  ASSERT_TRUE(call.WaitFor(AsLatin1("Mottagare: Ada Abrahamsson\r\nÄrende: "_cp437)));
  ASSERT_TRUE(call.WaitFor("kropp-Brevet\r\n"));
  ASSERT_TRUE(call.WaitFor("Text 1 av Sysop Sysopsson"));
  const std::string shown = call.Caller().Text().substr(from);
  EXPECT_NE(shown.find("Text 1 "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Idag"), std::string::npos) << "all of it asked for: the date in ISO form: " << shown;
  EXPECT_EQ(shown.find(AsLatin1("(läst)"_cp437)), std::string::npos) << "not yet read when shown: " << shown;
  LogOut(call);

  ASSERT_TRUE(LogIn(call, "Sysop Sysopsson"));
  call.Send(AsLatin1("läsa 1\r"_cp437));
  EXPECT_TRUE(call.WaitFor(AsLatin1("Mottagare: Ada Abrahamsson (läst)\r\n"_cp437)));
  LogOut(call);
  EXPECT_EQ(platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", call.Store().string()}}), 0);
}

}  // namespace
}  // namespace kvix::reading
