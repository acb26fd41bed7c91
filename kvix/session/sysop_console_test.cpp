// The sysop's console on a real terminal beside a caller on a real line: the
// board runs in a detached tmux pane (its console), the caller on a telnet
// socket through lined. Keys for the console are sent with send-keys, its
// screen read with capture-pane; the status line is the pane's last row.
#include "kvix/session/sysop_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kvix/parser/scripted_caller.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace kvix::session {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ScriptedCall;

constexpr std::size_t kUserSize = 357;
constexpr std::size_t kPrivilegesOffset = 83;
constexpr int kPaneRows = 25;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class Pane {
 public:
  Pane() : socket_("kvixsysop" + std::to_string(std::random_device{}())) {}
  ~Pane() { Tmux("kill-server"); }  // only the server on our own socket
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  std::string Tmux(const std::string& arguments) {
    return Run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  void Keys(const std::string& keys) { Tmux("send-keys -t board " + keys); }
  std::string Screen() { return Tmux("capture-pane -p -t board"); }
  std::string StatusLine() {
    const std::string s = Screen();
    std::size_t at = 0;
    for (int row = 1; row < kPaneRows && at != std::string::npos; ++row) {
      at = s.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return s.substr(at, s.find('\n', at) - at);
  }
  // Waits, up to a generous bound, until the condition holds for the screen.
  template <typename Holds>
  bool WaitUntil(Holds holds) {
    const platform::Deadline giveUp = platform::Deadline::After(10000);
    while (!giveUp.Expired()) {
      if (holds()) return true;
      platform::Delay(20);
    }
    return false;
  }
  bool WaitForScreen(const std::string& text) {
    return WaitUntil([&] { return Screen().find(text) != std::string::npos; });
  }
  bool WaitForStatus(const std::string& text) {
    return WaitUntil([&] { return StatusLine().find(text) != std::string::npos; });
  }

 private:
  std::string socket_;
};

void SetPrivileges(const fs::path& store, int user, std::uint16_t bits) {
  std::fstream f(store / "dat/users.dat", std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(static_cast<std::size_t>(user) * kUserSize + kPrivilegesOffset));
  const char b[2] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
  f.write(b, 2);
}

std::string ClockText(int minuteOfDay) {
  minuteOfDay = ((minuteOfDay % 1440) + 1440) % 1440;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", minuteOfDay / 60, minuteOfDay % 60);
  return text;
}

int MinuteOfDayNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 60 + local.tm_min;
}

// Calling hours around now (allowed) or well away from it.
bool SetYellHours(const fs::path& store, bool allowed) {
  const int now = MinuteOfDayNow();
  const int from = allowed ? now - 60 : now + 60;
  const int to = allowed ? now + 60 : now + 120;
  const std::string setup = BinaryPath("kvixsetup").string();
  return platform::RunProgram({setup, {"set", store.string(), "yell.start", ClockText(from)}}) == 0 &&
         platform::RunProgram({setup, {"set", store.string(), "yell.end", ClockText(to)}}) == 0;
}

bool WaitForPrompt(ScriptedCall& call) {
  if (call.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 5000) >= 0) return true;
  ADD_FAILURE() << "no main prompt; the board sent: \"" << call.Caller().Unconsumed() << "\"";
  return false;
}

class SysopConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    call_.emplace(TestName());
    ASSERT_TRUE(call_->Ready());
    // The first caller registers as the sysop "Zez Azod"; the board then
    // runs on the pane for the calls of the test.
    Start();
    ASSERT_TRUE(call_->WaitFor("Namn: "));
    call_->Send("Zez Azod\r");
    ASSERT_TRUE(call_->WaitFor("Riktigt namn: "));
    call_->Send("\r");
    ASSERT_TRUE(call_->WaitFor("senord: "));
    call_->Send("hemlig\r");
    ASSERT_TRUE(call_->WaitFor("Verifiera      : "));
    call_->Send("hemlig\r");
    for (const char* prompt : {"Adress (1/3) : ", "Telefon      : ", "delsedatum : "}) {
      ASSERT_TRUE(call_->WaitFor(prompt));
      call_->Send("\r");
    }
    ASSERT_TRUE(WaitForPrompt(*call_));
  }

  // Answers a call and starts the board on a fresh pane.
  void Start() {
    ASSERT_TRUE(call_->Dial());
    pane_.emplace();
    const fs::path root = call_->Store().parent_path();
    const std::string script = "cd " + root.string() + " && KVIX=" + call_->Store().string() + " exec " +
                               BinaryPath("kvix").string() + " -p1 -b38400";
    pane_->Tmux("new-session -d -x 80 -y " + std::to_string(kPaneRows) + " -s board \"" + script + "\"");
  }

  // The caller leaves; the board ends and the pane with it.
  void LogOut() {
    call_->Send("logga\r");
    ASSERT_TRUE(call_->WaitFor("Vill du verkligen logga ut?"));
    call_->Send("j");
    EXPECT_TRUE(call_->Caller().WaitClosed());
    // The board is gone once its lock is: the store may then be changed.
    const fs::path lock = call_->Store() / "KVIX.LCK";
    EXPECT_TRUE(pane_->WaitUntil([&] { return !fs::exists(lock); }));
  }

  // The sysop calls again (after a LogOut and changes to the store).
  void CallAgain() {
    pane_.reset();
    Start();
    ASSERT_TRUE(call_->WaitFor("Anv{ndarnamn: "));
    call_->Send("Zez Azod\r");
    ASSERT_TRUE(call_->WaitFor("L|senord    : "));
    call_->Send("hemlig\r");
    ASSERT_TRUE(WaitForPrompt(*call_));
  }

  std::optional<ScriptedCall> call_;
  std::optional<Pane> pane_;
};

// The locks field at column 79 (the capture drops trailing blanks).
char LockMark(const std::string& status) { return status.size() > 78 ? status[78] : ' '; }

// Minutes left as the status line's time field shows them.
int MinutesShown(const std::string& status) {
  if (status.size() < 78) return -1;
  const std::string field = status.substr(73, 5);
  if (field[2] != ':') return -1;
  return std::stoi(field.substr(0, 2)) * 60 + std::stoi(field.substr(3, 2));
}

TEST_F(SysopConsoleTest, StatusLineShowsTheCallerAndTheKeysChangeLevelTimeAndLocks) {
  ASSERT_TRUE(pane_->WaitForStatus("Zez Azod")) << pane_->Screen();
  const std::string status = pane_->StatusLine();
  EXPECT_EQ(status.find(" Zez Azod"), 0u) << status;
  EXPECT_EQ(status.find("Baud: 38400"), 50u) << status;
  EXPECT_EQ(status.find("Priv: 10"), 63u) << status;
  const int minutes = MinutesShown(status);
  ASSERT_GT(minutes, 5) << status;

  // Level: F5 down, F6 up, never past 10.
  pane_->Keys("F5");
  ASSERT_TRUE(pane_->WaitForStatus("Priv: 9 ")) << pane_->StatusLine();
  pane_->Keys("F6");
  ASSERT_TRUE(pane_->WaitForStatus("Priv: 10")) << pane_->StatusLine();
  pane_->Keys("F6");
  // Time: F7 a minute less (the clock may pass a minute meanwhile), F8 back.
  pane_->Keys("F7");
  ASSERT_TRUE(pane_->WaitUntil([&] {
    const int shown = MinutesShown(pane_->StatusLine());
    return shown == minutes - 1 || shown == minutes - 2;
  })) << pane_->StatusLine();
  pane_->Keys("F8");
  ASSERT_TRUE(pane_->WaitUntil([&] {
    const int shown = MinutesShown(pane_->StatusLine());
    return shown == minutes || shown == minutes - 1;
  })) << pane_->StatusLine();
  EXPECT_NE(pane_->StatusLine().find("Priv: 10"), std::string::npos) << pane_->StatusLine();

  // The caller's line spelling the same keys (F5, Alt-U, Alt-H as a
  // terminal sends them) does nothing of the sysop's.
  call_->Send("\x1b[15~\x1bu\x1bh\x1b[[E");
  call_->Send("\r");
  ASSERT_TRUE(WaitForPrompt(*call_));
  EXPECT_NE(pane_->StatusLine().find("Priv: 10"), std::string::npos) << pane_->StatusLine();
  EXPECT_EQ(LockMark(pane_->StatusLine()), ' ') << pane_->StatusLine();

  // Alt-U: the caller's keys are dropped until Alt-U again.
  pane_->Keys("M-u");
  ASSERT_TRUE(pane_->WaitUntil([&] { return LockMark(pane_->StatusLine()) == 'L'; })) << pane_->StatusLine();
  call_->Send("tiden\r");
  pane_->Keys("M-u");
  ASSERT_TRUE(pane_->WaitUntil([&] { return LockMark(pane_->StatusLine()) == ' '; })) << pane_->StatusLine();
  call_->Send("tiden\r");
  ASSERT_TRUE(call_->WaitFor("tiden"));
  EXPECT_EQ(call_->Caller().Text().find("tidentiden"), std::string::npos) << "the locked keys were dropped";

  // Alt-D: the debug window over the session, closed by the next key.
  pane_->Keys("M-d");
  ASSERT_TRUE(pane_->WaitForScreen(" Debug ")) << pane_->Screen();
  EXPECT_NE(pane_->Screen().find("nUnread"), std::string::npos) << pane_->Screen();
  EXPECT_NE(pane_->Screen().find("Minne ledigt"), std::string::npos) << pane_->Screen();
  pane_->Keys("x");
  ASSERT_TRUE(pane_->WaitUntil([&] { return pane_->Screen().find(" Debug ") == std::string::npos; }))
      << pane_->Screen();

  // Alt-J: a shell on the console's own terminal; the caller only hears
  // that the sysop is away and back.
  pane_->Keys("M-j");
  ASSERT_TRUE(call_->WaitFor("Sysop har hoppat ut i DOS..."));
  pane_->Keys("'echo shell-ran-''here' Enter");
  ASSERT_TRUE(pane_->WaitForScreen("shell-ran-here")) << pane_->Screen();
  pane_->Keys("'exit' Enter");
  ASSERT_TRUE(call_->WaitFor(" Sysop \xE4r tillbaka."));
  EXPECT_EQ(call_->Caller().Text().find("shell-ran"), std::string::npos);
  ASSERT_TRUE(pane_->WaitForStatus("Zez Azod")) << pane_->Screen();

  // Alt-H: the caller's connection closes.
  pane_->Keys("M-h");
  EXPECT_TRUE(call_->Caller().WaitClosed());
  const fs::path lock = call_->Store() / "KVIX.LCK";
  EXPECT_TRUE(pane_->WaitUntil([&] { return !fs::exists(lock); }));
  // The log line may follow the lock's removal by a moment.
  EXPECT_TRUE(pane_->WaitUntil([&] { return call_->Log().find("logged off") != std::string::npos; }))
      << call_->Log();
}

TEST_F(SysopConsoleTest, TheCallerYellsAndTheSysopChatsUntilF1) {
  LogOut();
  ASSERT_TRUE(SetYellHours(call_->Store(), true));
  SetPrivileges(call_->Store(), 1, 0x0002);  // "Rätt att ropa på Sysop"
  CallAgain();
  call_->Send("ropa\r");
  ASSERT_TRUE(call_->WaitFor("Ropar p\xE5 Sysop, tryck p\xE5 en tangent f\xF6r att avbryta"));
  ASSERT_TRUE(pane_->WaitForStatus("F1 Svara")) << pane_->StatusLine();
  pane_->Keys("F1");
  ASSERT_TRUE(call_->WaitFor("Sysop hoppar in"));
  ASSERT_TRUE(pane_->WaitForStatus("F1 Avsluta  F2 Logfil")) << pane_->StatusLine();
  pane_->Keys("'hej fr' Enter");
  ASSERT_TRUE(call_->WaitFor("hej fr"));
  call_->Send("svar tillbaka\r");
  ASSERT_TRUE(pane_->WaitForScreen("svar tillbaka")) << pane_->Screen();
  // F2: the log file's name typed in a window of the console; the lines of
  // both sides go into it as text until F2 again.
  pane_->Keys("F2");
  ASSERT_TRUE(pane_->WaitForScreen(" Open logfile ")) << pane_->Screen();
  pane_->Keys("chat.log Enter");
  ASSERT_TRUE(pane_->WaitUntil([&] { return pane_->StatusLine().rfind("*", 0) == 0; })) << pane_->StatusLine();
  call_->Send("$(rm -rf x) %s\r");
  pane_->Keys("'fr sysop' Enter");
  ASSERT_TRUE(call_->WaitFor("fr sysop"));
  pane_->Keys("F2");
  ASSERT_TRUE(pane_->WaitUntil([&] { return pane_->StatusLine().rfind(" ", 0) == 0; })) << pane_->StatusLine();
  call_->Send("not logged\r");
  ASSERT_TRUE(pane_->WaitForScreen("not logged")) << pane_->Screen();
  EXPECT_EQ(parser::testing::ReadWholeFile(call_->Store() / "chat.log"), "$(rm -rf x) %s\nfr sysop\n");
  pane_->Keys("F1");
  ASSERT_TRUE(call_->WaitFor("Tillbaka till BBS:en..."));
  ASSERT_TRUE(WaitForPrompt(*call_));
  const std::string log = call_->Log();
  EXPECT_NE(log.find("User Zez Azod yelling for Sysop ... "), std::string::npos) << log;
  EXPECT_NE(log.find("Sysop answered."), std::string::npos) << log;
  EXPECT_NE(log.find("Chat ended"), std::string::npos) << log;

  // A call given up by the caller counts; after two the third is refused.
  for (int i = 0; i < 2; ++i) {
    call_->Send("ropa\r");
    ASSERT_TRUE(call_->WaitFor("tryck p\xE5 en tangent f\xF6r att avbryta"));
    ASSERT_TRUE(call_->WaitFor("."));
    call_->Send("x");
    ASSERT_TRUE(WaitForPrompt(*call_));
  }
  EXPECT_NE(call_->Log().find("aborted."), std::string::npos) << call_->Log();
  call_->Send("ropa\r");
  ASSERT_TRUE(call_->WaitFor("Du har redan ropat p\xE5 Sysop tv\xE5 g\xE5nger."));
  ASSERT_TRUE(WaitForPrompt(*call_));
  LogOut();
}

TEST_F(SysopConsoleTest, OutsideTheHoursOrWithoutTheRightNoCallIsMade) {
  LogOut();
  ASSERT_TRUE(SetYellHours(call_->Store(), true));
  SetPrivileges(call_->Store(), 1, 0);
  CallAgain();
  call_->Send("ropa\r");
  ASSERT_TRUE(call_->WaitFor("Du har inte r\xE4tt att ropa p\xE5 Sysop."));
  ASSERT_TRUE(WaitForPrompt(*call_));

  LogOut();
  ASSERT_TRUE(SetYellHours(call_->Store(), false));
  SetPrivileges(call_->Store(), 1, 0x0002);
  CallAgain();
  call_->Send("ropa\r");
  ASSERT_TRUE(call_->WaitFor("Man f\xE5r bara ropa mellan "));
  ASSERT_TRUE(WaitForPrompt(*call_));
  EXPECT_EQ(call_->Log().find("yelling"), std::string::npos) << call_->Log();
  // The caller who got no chat blinks on the sysop's status line; the name
  // is there all the same.
  EXPECT_NE(pane_->StatusLine().find("Zez Azod"), std::string::npos) << pane_->StatusLine();
  LogOut();
}

}  // namespace
}  // namespace kvix::session
