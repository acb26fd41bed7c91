// Login through a real line: a store made by kvixsetup, lined on loopback,
// the kvix binary answering a caller who types as a person would.
#include "kvix/session/login.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file/byte_order.h"
#include "kvix/parser/scripted_caller.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace kvix::session {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;

constexpr std::size_t kUserSize = 357;
constexpr std::size_t kNameSize = 36;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::string NameEntry(const fs::path& store, int number) {
  const std::string names = ReadWholeFile(store / "dat/names.dat");
  const std::string entry = names.substr(static_cast<std::size_t>(number) * kNameSize, kNameSize);
  return entry.substr(0, entry.find('\0'));
}

std::uint8_t UserByte(const fs::path& store, int number, std::size_t offset) {
  const std::string users = ReadWholeFile(store / "dat/users.dat");
  const std::size_t at = static_cast<std::size_t>(number) * kUserSize + offset;
  return at < users.size() ? static_cast<std::uint8_t>(users[at]) : 0xEE;
}

std::uint16_t SystemU16(const fs::path& store, std::size_t offset) {
  const std::string sys = ReadWholeFile(store / "dat/system.dat");
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(sys[offset]) |
                                    static_cast<std::uint8_t>(sys[offset + 1]) << 8);
}

bool StoreChecks(const fs::path& store) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

// Registration after the name question: real name as offered, the password
// twice, then empty address, telephone and birthday.
void Register(ScriptedCall& call, const std::string& password) {
  ASSERT_TRUE(call.WaitFor("Riktigt namn: "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("senord: "));
  call.Send(password + "\r");
  ASSERT_TRUE(call.WaitFor("Verifiera      : "));
  call.Send(password + "\r");
  ASSERT_TRUE(call.WaitFor(" skapad."));
  ASSERT_TRUE(call.WaitFor("Adress (1/3) : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("Telefon      : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("delsedatum : "));
  call.Send("\r");
}

// The welcome screens end with a mark, so a test knows the login is over
// and the session has begun; the caller then hangs up (exit code 2).
constexpr const char* kWelcomeMark = "<<welcome>>";

void MarkWelcome(const fs::path& store) {
  fs::create_directories(store / "TXT");
  for (const char* screen : {"FIRST.ASC", "WELCOME.ASC"}) std::ofstream(store / "TXT" / screen) << kWelcomeMark << "\r\n";
}

// A new store has starter screens; a test of the note for a missing screen
// takes one away.
void RemoveStarterScreen(const fs::path& store, const char* name) {
  fs::remove(store / "TXT" / (std::string(name) + ".ASC"));
}

void HangUpWhenLoggedIn(ScriptedCall& call) {
  ASSERT_TRUE(call.WaitFor(kWelcomeMark));
  call.Caller().Hangup();
  EXPECT_EQ(call.Finish(), 2);
}

// The first caller makes the store's master sysop, "Zez Azod", password "hemlig".
void MakeFirstUser(ScriptedCall& call) {
  MarkWelcome(call.Store());
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Hell dig o MasterSysop!"));
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zez Azod\r");
  Register(call, "hemlig");
  HangUpWhenLoggedIn(call);
}

TEST(LoginProgramTest, FirstCallerOfANewStoreBecomesMasterSysop) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  RemoveStarterScreen(call.Store(), "LOGO");
  MakeFirstUser(call);
  const fs::path& store = call.Store();
  EXPECT_EQ(NameEntry(store, 1), "Zez Azod");
  EXPECT_EQ(UserByte(store, 1, 9), 10);     // Level
  EXPECT_EQ(UserByte(store, 1, 83), 0xFF);  // Privileges, both bytes
  EXPECT_EQ(UserByte(store, 1, 84), 0xFF);
  EXPECT_NE(UserByte(store, 1, 185), 0);    // a password hash, not the password
  EXPECT_EQ(ReadWholeFile(store / "dat/users.dat").find("hemlig"), std::string::npos);
  EXPECT_EQ(SystemU16(store, 110), 1);      // UserCount
  EXPECT_EQ(SystemU16(store, 124), 1);      // TopUser
  const std::string log = call.Log();
  EXPECT_NE(log.find("New user Zez Azod created"), std::string::npos) << log;
  EXPECT_NE(log.find("User Zez Azod logged on"), std::string::npos) << log;
  EXPECT_EQ(log.find("hemlig"), std::string::npos);
  EXPECT_NE(call.Console().find("Can not find TXT\\LOGO.ASC"), std::string::npos) << call.Console();
  EXPECT_TRUE(StoreChecks(store));
}

// The login prompt's texts arrive in the 7-bit Swedish set of the login.
constexpr const char* kNamePrompt = "Anv{ndarnamn: ";
constexpr const char* kPasswordPrompt = "L|senord    : ";

void StartLogin(ScriptedCall& call, const std::string& args = "-p1 -b38400") {
  ASSERT_TRUE(call.Dial());
  call.StartBoard(args);
  ASSERT_TRUE(call.WaitFor(kNamePrompt));
}

TEST(LoginProgramTest, SecondUserRegistersThroughThePasswordRulesAndLogsInEveryWay) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  RemoveStarterScreen(call.Store(), "NEWMEMB");
  MakeFirstUser(call);
  StartLogin(call);
  call.Send("Ny\r");  // any case, and no attempt used
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zuv Bex\r");
  ASSERT_TRUE(call.WaitFor("Riktigt namn: "));
  call.Send("\r");
  struct Refusal {
    const char* first;
    const char* second;  // nullptr: no confirmation is asked
    const char* message;
  };
  const Refusal refusals[] = {
      {"abc", nullptr, "Ogiltigt l"},        // too short for a caller
      {"abcdefghi", nullptr, "Ogiltigt l"},  // too long
      {"abc_de", nullptr, "Ogiltigt l"},     // outside the class
      {"abcd", "abce", "Fel i verifieringen."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.first);
    ASSERT_TRUE(call.WaitFor("senord: "));
    call.Send(std::string(r.first) + "\r");
    if (r.second != nullptr) {
      ASSERT_TRUE(call.WaitFor("Verifiera      : "));
      call.Send(std::string(r.second) + "\r");
    }
    ASSERT_TRUE(call.WaitFor(r.message));
  }
  ASSERT_TRUE(call.WaitFor("senord: "));
  call.Send("Abcdefgh\r");  // taken in lower case
  ASSERT_TRUE(call.WaitFor("Verifiera      : "));
  call.Send("abcdefgh\r");
  ASSERT_TRUE(call.WaitFor(" skapad."));
  for (const char* prompt : {"Adress (1/3) : ", "Telefon      : ", "delsedatum : "}) {
    ASSERT_TRUE(call.WaitFor(prompt));
    call.Send("\r");
  }
  HangUpWhenLoggedIn(call);
  EXPECT_EQ(NameEntry(call.Store(), 2), "Zuv Bex");
  EXPECT_EQ(UserByte(call.Store(), 2, 9), UserByte(call.Store(), 0, 9));  // the default user's level
  EXPECT_EQ(SystemU16(call.Store(), 110), 2);
  EXPECT_NE(call.Console().find("Can not find TXT\\NEWMEMB.ASC"), std::string::npos);

  struct Form {
    const char* typed;
    const char* password;
    const char* user;
  };
  const Form forms[] = {
      {"Zez Azod", "hemlig", "Zez Azod"}, {"1", "hemlig", "Zez Azod"},
      {"zu", "ABCDEFGH", "Zuv Bex"},      {"#2", "abcdefgh", "Zuv Bex"},
      {"z a", "hemlig", "Zez Azod"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.typed);
    StartLogin(call);
    call.Send(std::string(f.typed) + "\r");
    ASSERT_TRUE(call.WaitFor(kPasswordPrompt));
    call.Send(std::string(f.password) + "\r");
    HangUpWhenLoggedIn(call);
    const std::string log = call.Log();
    const std::string entry = std::string("User ") + f.user + " logged on";
    EXPECT_NE(log.rfind(entry), std::string::npos) << log;
    EXPECT_EQ(log.find(f.password), std::string::npos);
  }
  EXPECT_TRUE(StoreChecks(call.Store()));
}

TEST(LoginProgramTest, ThreeFailedPairsEndTheCallAndHelpAndNewDoNotCount) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  RemoveStarterScreen(call.Store(), "LOGINHLP");
  MakeFirstUser(call);
  StartLogin(call);
  call.Send("?\r");
  ASSERT_TRUE(call.WaitFor(kNamePrompt));
  call.Send("NY\r");
  ASSERT_TRUE(call.WaitFor("Namn: "));
  // The new member's screen comes before the name: it names the board only.
  EXPECT_NE(call.Caller().Text().find("V{lkommen som ny medlem i KVIX BBS!"), std::string::npos)
      << call.Caller().Text();
  call.Send("\r");  // giving up the registration costs no attempt either
  // An unknown name is answered exactly as a known name with a wrong password.
  std::string reactions[3];
  const char* names[] = {"Zez Azod", "Okand Person", "Zez"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(call.WaitFor(kNamePrompt));
    call.Send(std::string(names[i]) + "\r");
    ASSERT_TRUE(call.WaitFor(kPasswordPrompt));
    const std::size_t mark = call.Caller().Text().size() - call.Caller().Unconsumed().size();
    call.Send("fel\r");
    ASSERT_TRUE(call.WaitFor("(Nej) "));
    reactions[i] = call.Caller().Text().substr(mark);
    call.Send("n");
  }
  EXPECT_EQ(reactions[0], reactions[1]);
  EXPECT_EQ(reactions[0], reactions[2]);
  EXPECT_NE(reactions[0].find("Felaktigt namn eller l|senord."), std::string::npos) << reactions[0];
  ASSERT_TRUE(call.WaitFor("f|rs|k, du blir utloggad."));
  EXPECT_EQ(call.Finish(), 4);
  EXPECT_NE(call.Console().find("Can not find TXT\\LOGINHLP.ASC"), std::string::npos);
  EXPECT_EQ(call.Log().find("fel"), std::string::npos);
}

TEST(LoginProgramTest, SessionTimeComesFromTheLevelUnlessTheRunEndsSooner) {
  struct Case {
    const char* args;
    bool adjusted;
  };
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  MakeFirstUser(call);
  for (const Case& c : {Case{"-p1 -b38400 -t5", true}, Case{"-p1 -b38400", false}}) {
    SCOPED_TRACE(c.args);
    StartLogin(call, c.args);
    call.Send("1\r");
    ASSERT_TRUE(call.WaitFor(kPasswordPrompt));
    call.Send("hemlig\r");
    const std::size_t mark = call.Caller().Text().size() - call.Caller().Unconsumed().size();
    HangUpWhenLoggedIn(call);
    const std::string after = call.Caller().Text().substr(mark);
    const std::size_t at = after.find("Din systemtid har justerats till ");
    EXPECT_EQ(at != std::string::npos, c.adjusted) << after;
    if (at != std::string::npos) {
      const char minutes = after[at + 33];
      EXPECT_TRUE(minutes == '4' || minutes == '5') << after.substr(at);
    }
  }
}

// A call that is not from this machine must not make an empty store its own.
TEST(LoginProgramTest, RemoteFirstCallerOfAnEmptyStoreIsSentAway) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  const fs::path output = call.Store() / "caller_output.txt";
  const std::string script = "cd '" + call.Store().string() + "' && KVIX='" + call.Store().string() +
                             "' KVIX_LINE=stdio '" + BinaryPath("kvix").string() +
                             "' -p1 -b38400 < <(printf 'Zez Azod\\r'; sleep 10) >'" + output.string() +
                             "' 2>/dev/null";
  // The caller's line stays open after the name (a line at its end has no carrier).
  EXPECT_EQ(platform::RunProgram({"/bin/bash", {"-c", script}}), 4);
  const std::string shown = ReadWholeFile(output);
  EXPECT_NE(shown.find("Systemet {r inte i drift {nnu."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("MasterSysop"), std::string::npos);
  EXPECT_EQ(NameEntry(call.Store(), 1), "");
  EXPECT_EQ(SystemU16(call.Store(), 110), 0);
}

// Accounts without a password, as a store brought from elsewhere holds them:
// the passwords cleared by the setup program, the levels set in the record.
void SetLevel(const fs::path& store, int number, char level) {
  std::string users = ReadWholeFile(store / "dat/users.dat");
  users[static_cast<std::size_t>(number) * kUserSize + 9] = level;
  std::ofstream(store / "dat/users.dat", std::ios::binary | std::ios::trunc) << users;
}

int Kvixsetup(std::vector<std::string> words) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), std::move(words)});
}

// The first user, Zez Azod (level 10), and Zuv Bex (the default level),
// both without a password.
void MakeTwoUsersWithoutPasswords(ScriptedCall& call) {
  MakeFirstUser(call);
  StartLogin(call);
  call.Send("ny\r");
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zuv Bex\r");
  Register(call, "abcdefgh");
  HangUpWhenLoggedIn(call);
  for (const char* user : {"1", "2"})
    ASSERT_EQ(Kvixsetup({"passwd", call.Store().string(), user, "--clear"}), 0) << user;
}

TEST(LoginProgramTest, OverTheLineOnlyAGuestGetsInWithoutAPassword) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  MakeTwoUsersWithoutPasswords(call);
  SetLevel(call.Store(), 2, 3);
  for (const char* name : {"Zez Azod", "Zuv Bex"}) {
    SCOPED_TRACE(name);
    const std::size_t logBefore = call.Log().size();
    StartLogin(call);
    // The same reaction as for a name that is nobody's, whatever is typed.
    struct Try {
      const char* name;
      const char* password;
    };
    const Try tries[] = {{"Okand Person", "x"}, {name, ""}, {name, "hemlig"}};
    std::string reactions[3];
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        ASSERT_TRUE(call.WaitFor(kNamePrompt));
      }
      call.Send(std::string(tries[i].name) + "\r");
      ASSERT_TRUE(call.WaitFor(kPasswordPrompt));
      const std::size_t mark = call.Caller().Text().size() - call.Caller().Unconsumed().size();
      call.Send(std::string(tries[i].password) + "\r");
      ASSERT_TRUE(call.WaitFor("(Nej) "));
      reactions[i] = call.Caller().Text().substr(mark);
      call.Send("n");
    }
    EXPECT_EQ(reactions[1], reactions[0]);
    EXPECT_EQ(reactions[2], reactions[0]);
    ASSERT_TRUE(call.WaitFor("f|rs|k, du blir utloggad."));
    EXPECT_EQ(call.Finish(), 4);
    const std::string log = call.Log().substr(logBefore);
    EXPECT_NE(log.find(std::string(name) + " has no password and was refused over the line; set one at the "
                                           "console or with kvixsetup passwd\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(std::string("User ") + name + " logged on"), std::string::npos) << log;
    EXPECT_EQ(log.find("hemlig"), std::string::npos);
  }

  // A guest account is meant to be open: it is in on its name alone.
  SetLevel(call.Store(), 2, 1);
  StartLogin(call);
  const std::size_t mark = call.Caller().Text().size() - call.Caller().Unconsumed().size();
  call.Send("Zuv Bex\r");
  HangUpWhenLoggedIn(call);
  EXPECT_EQ(call.Caller().Text().find(kPasswordPrompt, mark), std::string::npos);
  EXPECT_NE(call.Log().rfind("User Zuv Bex logged on"), std::string::npos);
}

TEST(LoginProgramTest, APasswordSetByTheSetupProgramOpensTheAccountOverTheLine) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  MakeTwoUsersWithoutPasswords(call);
  // From a file on standard input, as a script would give it.
  const fs::path input = call.Store() / "new_password";
  std::ofstream(input) << "Sesam.9\n";
  const std::string script = "exec '" + BinaryPath("kvixsetup").string() + "' passwd '" + call.Store().string() +
                             "' 'zez azod' <'" + input.string() + "' >/dev/null";
  ASSERT_EQ(platform::RunProgram({"/bin/sh", {"-c", script}}), 0);
  fs::remove(input);
  StartLogin(call);
  call.Send("Zez Azod\r");
  ASSERT_TRUE(call.WaitFor(kPasswordPrompt));
  call.Send("sesam.9\r");
  HangUpWhenLoggedIn(call);
  const std::string log = call.Log();
  EXPECT_NE(log.rfind("User Zez Azod logged on"), std::string::npos) << log;
  EXPECT_EQ(log.find("esam"), std::string::npos);
  EXPECT_TRUE(StoreChecks(call.Store()));
}

// At the console the sysop is at the machine: no password is needed there.
TEST(LoginProgramTest, AtTheConsoleAnAccountWithoutAPasswordGetsIn) {
  if (!platform::FindProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  MakeTwoUsersWithoutPasswords(call);
  const std::string socket = "login_console_" + std::to_string(std::random_device{}());
  const auto tmux = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"-L", socket, "-f", "/dev/null"});
    return platform::RunProgram({"tmux", std::move(words)});
  };
  const fs::path screenFile = call.Store() / "screen.txt";
  const auto shows = [&](const std::string& text) {
    const platform::Deadline giveUp = platform::Deadline::After(6000);
    for (;;) {
      tmux({"capture-pane", "-b", "s", "-t", "console", ";", "save-buffer", "-b", "s", screenFile.string()});
      if (ReadWholeFile(screenFile).find(text) != std::string::npos) return true;
      if (giveUp.Expired()) return false;
      platform::Delay(50);
    }
  };
  const std::string line = "cd '" + call.Store().string() + "' && KVIX='" + call.Store().string() + "' exec '" +
                           BinaryPath("kvix").string() + "'";
  ASSERT_EQ(tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "console", line}), 0);
  EXPECT_TRUE(shows("ndarnamn:")) << ReadWholeFile(screenFile);
  tmux({"send-keys", "-t", "console", "Zez Azod", "Enter"});
  EXPECT_TRUE(shows(kWelcomeMark)) << ReadWholeFile(screenFile);
  EXPECT_EQ(ReadWholeFile(screenFile).find("senord"), std::string::npos) << ReadWholeFile(screenFile);
  tmux({"kill-server"});
  const platform::Deadline giveUp = platform::Deadline::After(6000);
  while (fs::exists(call.Store() / "KVIX.LCK") && !giveUp.Expired()) platform::Delay(50);
  EXPECT_NE(call.Log().rfind("User Zez Azod logged on"), std::string::npos) << call.Log();
}

}  // namespace
}  // namespace kvix::session
