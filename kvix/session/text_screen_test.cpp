// Text screens through a real line: the real kvix behind lined, a caller who
// logs in and asks for the help screen, which the test rewrites with the
// control codes under test before each request. What the caller receives
// between the command and the next prompt is the screen's output.
#include "kvix/session/text_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace kvix::session {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;
using namespace platform::cp437_literals;

constexpr std::size_t kUserSize = 357;
constexpr std::size_t kLevelOffset = 9;
constexpr std::uint8_t kTestLevel = 5;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

void WriteScreen(const fs::path& store, const std::string& fileName, std::string_view bytes) {
  fs::create_directories(store / "TXT");
  std::ofstream(store / "TXT" / fileName, std::ios::binary | std::ios::trunc) << bytes;
}

void SetLevel(const fs::path& store, int user, std::uint8_t level) {
  std::fstream f(store / "dat/users.dat", std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(user) * kUserSize + kLevelOffset));
  const char b = static_cast<char>(level);
  f.write(&b, 1);
}

bool WaitForPrompt(ScriptedCall& call) {
  if (call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 5000) >= 0) return true;
  ADD_FAILURE() << "no main prompt; the board sent: \"" << call.Caller().Unconsumed() << "\"" << call.Console();
  return false;
}

void FirstCallerRegisters(ScriptedCall& call) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zez Azod\r");
  ASSERT_TRUE(call.WaitFor("Riktigt namn: "));
  call.Send("\b\b\b\b\b\b\b\bZez Azodsson\r");  // the field starts with the user name
  ASSERT_TRUE(call.WaitFor("senord: "));
  call.Send("hemlig\r");
  ASSERT_TRUE(call.WaitFor("Verifiera      : "));
  call.Send("hemlig\r");
  for (const char* prompt : {"Adress (1/3) : ", "Adress (2/3) : ", "Adress (3/3) : ", "Telefon      : ",
                             "delsedatum : "}) {
    ASSERT_TRUE(call.WaitFor(prompt));
    call.Send(std::string_view(prompt).substr(0, 6) == "Adress" ? "Storgatan 1\r" : "\r");
  }
}

void CallerLogsIn(ScriptedCall& call) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Anv{ndarnamn: "));
  call.Send("Zez Azod\r");
  ASSERT_TRUE(call.WaitFor("L|senord    : "));
  call.Send("hemlig\r");
}

// At the main prompt.
void LogOut(ScriptedCall& call) {
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
}

// The store's only user, "Zez Azod", at level 5, at the main prompt.
void LoggedInAtLevel5(ScriptedCall& call) {
  FirstCallerRegisters(call);
  ASSERT_TRUE(WaitForPrompt(call));
  LogOut(call);
  SetLevel(call.Store(), 1, kTestLevel);
  CallerLogsIn(call);
  ASSERT_TRUE(WaitForPrompt(call));
}

// What the caller receives for the help screen, up to the next prompt.
std::string HelpOutput(ScriptedCall& call) {
  const std::size_t from = call.Caller().Consumed();
  call.Send("?\r");
  if (!WaitForPrompt(call)) return {};
  return call.Caller().Text().substr(from, call.Caller().Consumed() - from);
}

// The user reads Latin-1 (the test store's default for a new user), so the
// CP437 letters of a screen arrive translated; ANSI sequences arrive as
// they are.
TEST(TextScreenProgramTest, ControlCodesAndValuesReachTheCallerAsTheScreenSays) {
  struct Case {
    const char* what;
    std::string screen;
    std::string shown;   // must arrive
    std::string hidden;  // must not arrive ("" for none)
  };
  const Case cases[] = {
      {"name", "<\x06\x02>", "<Zez Azod>", ""},
      {"first name", "<\x06\x06>", "<Zez>", ""},
      {"user number", "<\x06\x15>", "<1>", ""},
      {"level", "<\x06\x10>", "<5>", ""},
      {"login count", "<\x06\x05>", "<2>", ""},
      {"board name", "<\x06\x12>", "<KVIX BBS>", ""},
      {"unknown value", "<\x06\x63>", "<>", ""},
      {"below level", "\x0f<10shown\r\n\x0f<05hidden\r\nend", "shown", "hidden"},
      {"equal level", "\x0f=05shown\r\n\x0f=06hidden\r\nend", "shown", "hidden"},
      {"above level", "\x0f>04shown\r\n\x0f>05hidden\r\nend", "shown", "hidden"},
      {"level not a number", "\x0f<x9hidden\r\nshown", "shown", "hidden"},
      {"ANSI sequence", "\x1b[1;31mred\x1b[0m", "\x1b[1;31mred\x1b[0m", ""},
      {"CP437 letters", "räksmörgås"_cp437, "r\xE4ksm\xF6rg\xE5s", ""},
      {"line ends", "one\r\ntwo", "one\r\ntwo", ""},
      {"other controls dropped", "a\x08\x13\x19\x1c" "b", "ab", ""},
      {"end of screen", "shown\x1ahidden", "shown", "hidden"},
      {"stop command", "shown\x0fQhidden", "shown", "hidden"},
      {"unknown command", "a\x0f#b", "ab", ""},
      {"paging off and on", "\x0bno\x05pause", "nopause", ""},
  };
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  LoggedInAtLevel5(call);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScreen(call.Store(), "HELP.ASC", c.screen);
    const std::string got = HelpOutput(call);
    EXPECT_NE(got.find(c.shown), std::string::npos) << got;
    if (!c.hidden.empty()) {
      EXPECT_EQ(got.find(c.hidden), std::string::npos) << got;
    }
  }

  // A Latin-1 user always gets the ".ASC" screen, even when an ".ANS" exists.
  WriteScreen(call.Store(), "HELP.ANS", "ansi-form");
  WriteScreen(call.Store(), "help.asc", "plain-form");
  fs::remove(call.Store() / "TXT" / "HELP.ASC");
  const std::string chosen = HelpOutput(call);
  EXPECT_NE(chosen.find("plain-form"), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find("ansi-form"), std::string::npos) << chosen;
  fs::remove(call.Store() / "TXT" / "help.asc");
  fs::remove(call.Store() / "TXT" / "HELP.ANS");

  // A chain shows the other screen from its start and nothing after the chain.
  WriteScreen(call.Store(), "OTHER.ASC", "other-screen");
  WriteScreen(call.Store(), "HELP.ASC", "before\x0fSOTHER\r\nafter");
  const std::string chained = HelpOutput(call);
  EXPECT_NE(chained.find("before"), std::string::npos) << chained;
  EXPECT_NE(chained.find("other-screen"), std::string::npos) << chained;
  EXPECT_EQ(chained.find("after"), std::string::npos) << chained;
  LogOut(call);
}

// A user with colours in the IBM set gets the ".ANS" screen, found whatever
// the case of its name, and the screen's bytes unchanged.
TEST(TextScreenProgramTest, AnIbmColourUserGetsTheAnsiScreenInItsOwnBytes) {
  constexpr std::size_t kCharsetOffset = 12;
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerRegisters(call);
  ASSERT_TRUE(WaitForPrompt(call));
  LogOut(call);
  {
    std::fstream f(call.Store() / "dat/users.dat", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(kUserSize + kCharsetOffset));
    f.put(1);  // "IBM"
  }
  WriteScreen(call.Store(), "HELP.ASC", "plain-form");
  WriteScreen(call.Store(), "help.ans", "\x1b[1;33mräksmörgås\x1b[0m"_cp437);
  CallerLogsIn(call);
  ASSERT_TRUE(WaitForPrompt(call));
  const std::string got = HelpOutput(call);
  EXPECT_NE(got.find("\x1b[1;33mräksmörgås\x1b[0m"_cp437), std::string::npos) << got;
  EXPECT_EQ(got.find("plain-form"), std::string::npos) << got;
  LogOut(call);
}

// Questions go into the reply file the screen names, with the user's data
// and the caller's answers as plain text; a menu takes only its keys.
TEST(TextScreenProgramTest, QuestionsRecordTheRepliesAndTheMenuBranches) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  LoggedInAtLevel5(call);
  const fs::path& store = call.Store();
  WriteScreen(store, "HELP.ASC",
              "\x0fOsvar.txt\r\n"
              "\x0fP"
              "\x0fLFärg?\r\n"_cp437
              "\x0fXslut\r\n"
              "\x0fO\r\n"
              "\x0fLnot-asked\r\n"
              "Svara j/n: \x0fRjn|\r\n"
              "\x0fUjYES\r\n"
              "\x0fUnNO\r\n"
              "\x0fU|ENTER\r\n"
              "done");
  const std::size_t from = call.Caller().Consumed();
  call.Send("?\r");
  ASSERT_TRUE(call.WaitFor("F\xE4rg? "));
  call.Send("bl\xE5 $(rm -rf x) %s\r");
  ASSERT_TRUE(call.WaitFor("Svara j/n: "));
  call.Send("x");  // not in the list: a bell, still waiting
  call.Send("J");
  ASSERT_TRUE(WaitForPrompt(call));
  const std::string got = call.Caller().Text().substr(from);
  EXPECT_NE(got.find("Svara j/n: \x07J"), std::string::npos) << got;
  EXPECT_NE(got.find("YES"), std::string::npos) << got;
  EXPECT_EQ(got.find("NO\r"), std::string::npos) << got;
  EXPECT_EQ(got.find("ENTER"), std::string::npos) << got;
  EXPECT_EQ(got.find("not-asked"), std::string::npos) << got;
  EXPECT_NE(got.find("done"), std::string::npos) << got;
  EXPECT_EQ(ReadWholeFile(store / "svar.txt"),
            "\nAnvändare: Zez Azod\nNamn     : Zez Azodsson\n"
            "Adress   : Storgatan 1\n         : Storgatan 1\n         : Storgatan 1\n\nTelefon  : \n\n"
            "Färg? blå $(rm -rf x) %s\nslut\n"_cp437);

  // Enter matches "|" and is not echoed.
  WriteScreen(store, "HELP.ASC", "\x0fRjn|\r\n\x0fU|ENTER\r\n\x0fUjYES\r\n");
  const std::size_t menuFrom = call.Caller().Consumed();
  call.Send("?\r");
  call.Send("\r");
  ASSERT_TRUE(WaitForPrompt(call));
  const std::string menu = call.Caller().Text().substr(menuFrom);
  EXPECT_NE(menu.find("ENTER"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("YES"), std::string::npos) << menu;

  // Names outside the system directory, and links, are refused.
  fs::create_symlink(store / "dat/users.dat", store / "link.txt");
  const std::string before = ReadWholeFile(store / "dat/users.dat");
  for (const char* name : {"../outside.txt", "/tmp/outside.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    WriteScreen(store, "HELP.ASC", std::string("\x0fO") + name + "\r\n\x0fXwritten\r\n");
    const std::string refused = HelpOutput(call);
    EXPECT_NE(refused.find(std::string("Could not create file '") + name + "'"), std::string::npos) << refused;
  }
  EXPECT_FALSE(fs::exists(store.parent_path() / "outside.txt"));
  EXPECT_EQ(ReadWholeFile(store / "dat/users.dat"), before);
  LogOut(call);
}

// A screen can end the session: with an errorlevel for the batch file (the
// line stays up), with a bad errorlevel (exit code 16), or by hanging up.
TEST(TextScreenProgramTest, ScreensEndTheSessionWithTheirExitCodes) {
  struct Case {
    const char* screen;
    const char* message;  // "" for none
    int exitCode;
  };
  const Case cases[] = {
      {"\x0f" "A?100\r\nnot shown", "", 100},
      {"\x0f" "A?20\r\n", "%%% Invalid errorlevel 20.", 16},
      {"\x0f" "A?abc\r\n", "%%% Invalid errorlevel 0.", 16},
      {"bye\x06\x0enot shown", "bye", 2},
  };
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerRegisters(call);
  ASSERT_TRUE(WaitForPrompt(call));
  LogOut(call);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    CallerLogsIn(call);
    ASSERT_TRUE(WaitForPrompt(call));
    WriteScreen(call.Store(), "HELP.ASC", c.screen);
    const std::size_t from = call.Caller().Consumed();
    call.Send("?\r");
    if (*c.message != '\0') {
      EXPECT_TRUE(call.WaitFor(c.message));
    }
    EXPECT_EQ(call.Finish(), c.exitCode);
    EXPECT_EQ(call.Caller().Text().find("not shown", from), std::string::npos);
  }
}

// A new board greets its first callers with the starter screens.
TEST(TextScreenProgramTest, StarterScreensGreetTheFirstCallers) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  for (const char* screen : {"LOGO", "LOGINHLP", "WELCOME", "BULLETIN", "HELP", "LOGOUT", "BYEBYE", "EDHELP",
                             "NEWMEMB"}) {
    SCOPED_TRACE(screen);
    EXPECT_TRUE(fs::exists(call.Store() / "TXT" / (std::string(screen) + ".ASC")));
  }
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("*** KVIX BBS ***"));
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
  ASSERT_TRUE(WaitForPrompt(call));
  LogOut(call);
  EXPECT_EQ(call.Console().find("Can not find TXT\\LOGO"), std::string::npos) << call.Console();

  CallerLogsIn(call);
  ASSERT_TRUE(call.WaitFor("Zez! Det h\xE4r \xE4r ditt bes\xF6k nummer 2."));
  ASSERT_TRUE(WaitForPrompt(call));
  const std::string help = HelpOutput(call);
  EXPECT_NE(help.find("Lista kommandon"), std::string::npos) << help;
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_TRUE(call.WaitFor("Tack f\xF6r bes\xF6ket, Zez!"));
  EXPECT_EQ(call.Finish(), 2);
}

}  // namespace
}  // namespace kvix::session
