// Whole sessions through a real line: a store made by kvixsetup, lined on
// loopback, the kvix binary, and callers who log in, give commands and leave
// (or drop the line) as people do.
#include "kvix/session/session_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "kvix/parser/scripted_caller.h"
#include "platform/process/run_program.h"

namespace kvix::session {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;

constexpr std::size_t kUserSize = 357;
constexpr std::size_t kUserFlagsOffset = 75;  // 3 bytes, flag n is bit n % 8 of byte n / 8
constexpr std::uint8_t kExpertBit = 1u << 6;
constexpr std::size_t kSessionRecordSize = 22;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::uint16_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// The last record of "dat/lastuser.dat": user (offset 4) and connection
// (offset 8: 1 while the session has not reached its logoff).
struct LastSession {
  std::size_t records = 0;
  std::uint16_t user = 0;
  std::uint16_t connection = 0;
};

LastSession ReadLastSession(const fs::path& store) {
  const std::string log = ReadWholeFile(store / "dat/lastuser.dat");
  LastSession last;
  last.records = log.size() / kSessionRecordSize;
  if (last.records == 0) return last;
  const std::size_t at = (last.records - 1) * kSessionRecordSize;
  last.user = U16At(log, at + 4);
  last.connection = U16At(log, at + 8);
  return last;
}

void SetUserFlagByte(const fs::path& store, int user, std::uint8_t bits) {
  std::fstream f(store / "dat/users.dat", std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(user) * kUserSize + kUserFlagsOffset));
  const char b = static_cast<char>(bits);
  f.write(&b, 1);
}

bool StoreChecks(const fs::path& store) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

// The main prompt ends in the sign and a blank; a sysop administers every
// conference, so his sign is "=" where he has the right and "-" elsewhere.
// The caller's input is echoed in the input colour right after it.
bool WaitForPrompt(ScriptedCall& call) {
  if (call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 5000) >= 0) return true;
  ADD_FAILURE() << "no main prompt; the board sent: \"" << call.Caller().Unconsumed() << "\"";
  return false;
}

// A command at the main prompt and the text its answer must contain.
struct Step {
  const char* typed;
  const char* answer;
  bool pages = false;  // a longer list: RETURN at each page pause until the prompt
};

void RunSteps(ScriptedCall& call, std::span<const Step> steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.typed);
    ASSERT_TRUE(WaitForPrompt(call));
    call.Send(std::string(step.typed) + "\r");
    ASSERT_TRUE(call.WaitFor(step.answer));
    if (step.pages) {
      ASSERT_TRUE(call.WaitFor("<RETURN>"));
      call.Send("\r");
    }
  }
}

std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// "Logga (ut)" asks a novice first; "j" says yes.
void LogOut(ScriptedCall& call) {
  ASSERT_TRUE(WaitForPrompt(call));
  call.Send("logga\r");
  ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
  call.Send("j");
  EXPECT_EQ(call.Finish(), 2);
}

// The first caller of the new store registers as its master sysop "Zez
// Azod" with the password "hemlig" and reaches the main prompt.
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

// A caller who knows the board logs in by name and password.
void CallerLogsIn(ScriptedCall& call) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Anv{ndarnamn: "));
  call.Send("Zez Azod\r");
  ASSERT_TRUE(call.WaitFor("L|senord    : "));
  call.Send("hemlig\r");
}

// Texts after the login arrive in the user's character set, Latin-1 here;
// the caller types in the 7-bit Swedish set, which the board converts.
TEST(SessionProgramTest, CallerMovesListsAndLogsOutAndTheNextCallerSeesTheSession) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerLogsIn(call);
  ASSERT_TRUE(call.WaitFor("Du befinner dig i Brevl\xE5" "dan"));
  const Step steps[] = {
      {"lista m|ten", "Totalt inga texter i tv\xE5 m\xF6ten."},
      {"g} nyheter", "Nyheter"},
      {"var", "Du befinner dig i Nyheter"},
      {"n{sta m|te", "Det finns inga m\xF6ten med ol\xE4sta texter i."},
      {"lista nyheter", "Inga ol\xE4sta texter."},
      {"lista anv{ndare", "Zez Azod"},
      {"lista flaggor", "Flaggor f\xF6r Zez Azod", true},
      {"n{sta text", "Det finns inga ol\xE4sta texter i m\xF6tet."},
  };
  RunSteps(call, steps);
  LogOut(call);
  const fs::path& store = call.Store();
  LastSession last = ReadLastSession(store);
  EXPECT_EQ(last.records, 1u);
  EXPECT_EQ(last.user, 1);
  EXPECT_NE(last.connection, 1) << "the logoff rewrote the session's record";
  EXPECT_NE(call.Log().find("User Zez Azod logged off\r\n"), std::string::npos) << call.Log();
  EXPECT_EQ(Occurrences(call.Log(), "logged off"), 1u) << call.Log();

  CallerLogsIn(call);
  const Step again[] = {{"lista senast", "Zez Azod"}};
  RunSteps(call, again);
  LogOut(call);
  last = ReadLastSession(store);
  EXPECT_EQ(last.records, 2u);
  EXPECT_NE(last.connection, 1);
  EXPECT_FALSE(fs::exists(store / "KVIX.LCK"));
  EXPECT_TRUE(StoreChecks(store));
}

// However a session ends in the middle of a command - the carrier dropped at
// a question, a signal at the prompt - the exit handler logs the user off,
// and the log says so once.
TEST(SessionProgramTest, SessionCutShortStillEndsWithItsLogoff) {
  struct Case {
    const char* how;  // "drop" or a signal
    const char* logged;
  };
  const Case cases[] = {
      {"drop", "User Zez Azod logged off by dropping the carrier\r\n"},
      {"TERM", "User Zez Azod logged off\r\n"},
      {"HUP", "User Zez Azod logged off\r\n"},
  };
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerLogsIn(call);
  LogOut(call);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::size_t before = ReadLastSession(call.Store()).records;
    const std::size_t logBefore = call.Log().size();
    CallerLogsIn(call);
    ASSERT_TRUE(WaitForPrompt(call));
    if (std::string(c.how) == "drop") {
      call.Send("logga\r");
      ASSERT_TRUE(call.WaitFor("Vill du verkligen logga ut?"));
      call.Caller().Hangup();
    } else {
      ASSERT_TRUE(call.Signal(c.how));
    }
    EXPECT_EQ(call.Finish(), 2);
    const LastSession last = ReadLastSession(call.Store());
    EXPECT_EQ(last.records, before + 1);
    EXPECT_EQ(last.user, 1);
    EXPECT_NE(last.connection, 1) << "the session's record was rewritten at its end";
    EXPECT_FALSE(fs::exists(call.Store() / "KVIX.LCK"));
    EXPECT_FALSE(fs::exists(call.Store() / "dirty.lck"));
    const std::string logged = call.Log().substr(logBefore);
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    EXPECT_EQ(Occurrences(logged, "logged off"), 1u) << logged;
  }
  EXPECT_TRUE(StoreChecks(call.Store()));
}

// The obligatory conferences of a fresh store (Allmänt and Nyheter) joined
// at the first login stay joined: the logoff writes the membership list where
// the user record points, so the next login neither joins them again nor
// finds stale entries to drop.
TEST(SessionProgramTest, MembershipsJoinedAtLoginSurviveTheLogout) {
  constexpr std::size_t kMemberListPosOffset = 35;  // u32
  constexpr std::size_t kMemberCountOffset = 57;    // u16
  constexpr std::size_t kMemberBlockBytes = 16;     // eight u16 slots
  const std::uint16_t expected[] = {1, 513, 514, 0, 0, 0, 0, 0};
  const char* const kJoined = "Du \xE4r nu medlem i det obligatoriska m\xF6tet";
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerLogsIn(call);
  ASSERT_TRUE(call.WaitFor(kJoined));
  LogOut(call);

  for (int login = 1; login <= 2; ++login) {
    SCOPED_TRACE(login);
    const std::string users = ReadWholeFile(call.Store() / "dat/users.dat");
    ASSERT_GE(users.size(), 2 * kUserSize);
    const std::size_t record = kUserSize;
    EXPECT_EQ(U16At(users, record + kMemberCountOffset), 3);
    const std::uint32_t position = U16At(users, record + kMemberListPosOffset) |
                                   static_cast<std::uint32_t>(U16At(users, record + kMemberListPosOffset + 2)) << 16;
    const std::string lists = ReadWholeFile(call.Store() / "dat/mlist.dat");
    ASSERT_GE(lists.size(), position + kMemberBlockBytes);
    for (std::size_t slot = 0; slot < std::size(expected); ++slot) {
      EXPECT_EQ(U16At(lists, position + 2 * slot), expected[slot]) << "slot " << slot;
    }

    CallerLogsIn(call);
    LogOut(call);
    const std::string& seen = call.Caller().Text();
    const std::size_t loggedIn = seen.rfind("L|senord");
    ASSERT_NE(loggedIn, std::string::npos);
    EXPECT_EQ(seen.find("obligatoriska", loggedIn), std::string::npos) << seen.substr(loggedIn);
    EXPECT_EQ(seen.find("Raderat m", loggedIn), std::string::npos) << seen.substr(loggedIn);
  }
  EXPECT_TRUE(StoreChecks(call.Store()));
}

// "Logga (ut)" asks a novice whether he means it; an expert leaves at once.
TEST(SessionProgramTest, LogoutAsksOnlyANovice) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  FirstCallerLogsIn(call);
  LogOut(call);  // the novice's question
  const std::string users = ReadWholeFile(call.Store() / "dat/users.dat");
  const auto flags = static_cast<std::uint8_t>(users.at(kUserSize + kUserFlagsOffset));
  SetUserFlagByte(call.Store(), 1, static_cast<std::uint8_t>(flags | kExpertBit));
  CallerLogsIn(call);
  ASSERT_TRUE(WaitForPrompt(call));
  call.Send("logga\r");
  EXPECT_EQ(call.Finish(), 2);
  EXPECT_EQ(call.Caller().Text().find("Vill du verkligen logga ut?", call.Caller().Text().rfind("logga")),
            std::string::npos);
  EXPECT_NE(ReadLastSession(call.Store()).connection, 1);
}

}  // namespace
}  // namespace kvix::session
