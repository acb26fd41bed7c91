// The whole board as the sysop starts it: a store made by kvixsetup, the
// operator loop in a detached tmux session (its pane is the console) with the
// real lined, hook, kvix and toss on PATH, callers on TCP sockets to the
// line driver's telnet modem, and keys typed at the console with send-keys.
// What a test reads on the console comes from tmux capture-pane.
// Every wait gives up after a few seconds; a lost step fails with the screen
// or the caller's text, and the fixture stops the loop whatever happened.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvix/parser/telnet_caller.h"
#include "platform/file/lock_holder.h"
#include "platform/line/descriptor.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Generous: the modem rings every 3 s, and on a loaded machine (sanitizers,
// a parallel test run) hook takes seconds to set its modem up again.
constexpr int kWaitMs = 20000;
constexpr int kPaneRows = 30;  // the sysop's terminal; the board's status line is its last row
constexpr const char* kHookBanner = "HOOK version 1.20 (Jun 08 1996)";
constexpr const char* kHookWaiting = "Waiting for a call";
constexpr const char* kCommandPrompt = "(Se) tiden = ";  // an empty board has nothing to read

fs::path Binary(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }
fs::path Source(const char* name) { return fs::path(BBS_SOURCE_DIR) / name; }

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool TmuxAvailable() { return platform::FindProgram("tmux").has_value(); }

std::uint16_t FreeLoopbackPort() {
  auto s = platform::ListenTcp("127.0.0.1", 0, nullptr);
  return s ? platform::LocalPort(s->Get()) : 0;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
  const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
  while (!done()) {
    if (until.Expired()) return false;
    platform::SleepMilliseconds(50);
  }
  return true;
}

using kvix::parser::testing::TelnetCaller;

// A fresh store whose telnet port listens on a free loopback port, and the
// operator loop running on it in its own tmux server.
class Board {
 public:
  Board() {
    std::random_device random;
    const std::string tag = std::to_string(random() % 1000000000u);
    root_ = fs::path(::testing::TempDir()) / ("board_e2e_" + tag);
    tmuxSocket_ = "board_e2e_" + tag;
    fs::remove_all(root_);
    fs::create_directories(root_);
    store_ = root_ / "board";
    port_ = FreeLoopbackPort();
    ready_ = port_ != 0 &&
             platform::RunProgram({Binary("kvixsetup").string(), {"init", store_.string()}}) == 0 &&
             ListenOn(port_);
  }
  ~Board() {
    if (started_) {
      Stop();
      Tmux({"kill-server"});
      // The loop stops the driver it started; one left by a loop that never
      // got that far is stopped here, while the store still names it.
      platform::RunProgram({Binary("lined").string(), {"--stop", "-d", store_.string()}});
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  bool Ready() const { return ready_; }
  // Programs in `dir` are found before the built ones (stand-ins a test puts
  // between the loop and a real program); before Start.
  void PutFirstOnPath(const fs::path& dir) { pathFirst_ = dir; }
  const fs::path& Root() const { return root_; }
  const fs::path& Store() const { return store_; }
  std::uint16_t Port() const { return port_; }

  // The loop is the pane's program, as a sysop's terminal would run it (the
  // pane's shell reads this line; our scratch paths hold no quotes). With
  // `showEnd` the pane outlives the loop and shows its exit code as
  // "[the loop ended with N]", for a test of how the loop ends.
  bool Start(bool showEnd = false) {
    std::string line = showEnd ? "env" : "exec env";
    for (const std::string& setting : Environment()) line += " '" + setting + "'";
    line += " '" + Source("tools/operator_loop.sh").string() + "'";
    if (showEnd) line += "; echo \"[the loop ended with $?]\"; exec cat";
    started_ = Tmux({"new-session", "-d", "-x", "100", "-y", std::to_string(kPaneRows), "-s", "board", line}) == 0;
    return started_;
  }
  // operator_loop.sh --stop, as ./bbs stop runs it.
  int Stop() {
    std::vector<std::string> words = Environment();
    words.push_back(Source("tools/operator_loop.sh").string());
    words.push_back("--stop");
    return platform::RunProgram({"env", words});
  }

  std::string Screen() {
    const fs::path out = root_ / "screen.txt";
    Tmux({"capture-pane", "-b", "e2e", "-t", "board", ";", "save-buffer", "-b", "e2e", out.string()});
    return ReadWhole(out);
  }
  void Keys(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"send-keys", "-t", "board"});
    Tmux(std::move(keys));
  }

  bool WaitScreen(const std::function<bool(const std::string&)>& shows) {
    return WaitUntil([&] { return shows(Screen()); });
  }
  bool ScreenHas(std::string_view text) {
    return WaitScreen([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }
  // hook's own screen again, with nothing of the session before it: hook
  // clears the console when it starts.
  bool BackAtHook() {
    return WaitScreen([](const std::string& s) {
      return s.find(kHookBanner) != std::string::npos && s.find(kHookWaiting) != std::string::npos &&
             s.find("Incoming call") == std::string::npos && s.find("tiden") == std::string::npos;
    });
  }
  // The pane without its last row, where the board keeps the sysop's status
  // line (who is logged in, the time left) under the session.
  static std::string AboveStatusLine(const std::string& screen) {
    std::size_t at = 0;
    for (int row = 1; row < kPaneRows && at != std::string::npos; ++row) {
      at = screen.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? screen : screen.substr(0, at);
  }
  // The console's question: the last line written ends with `prompt`
  // (capture-pane drops the blanks after it).
  bool Asks(std::string_view prompt) {
    return WaitScreen([&](const std::string& whole) {
      const std::string s = AboveStatusLine(whole);
      const std::size_t end = s.find_last_not_of(" \n");
      if (end == std::string::npos) return false;
      const std::size_t start = s.rfind('\n', end);
      const std::string last = s.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start + 1));
      return last.size() >= prompt.size() && last.compare(last.size() - prompt.size(), prompt.size(), prompt) == 0;
    });
  }
  std::string Log() { return ReadWhole(store_ / "log" / "KVIX.LOG"); }

  // Replaces the line of "lined.cfg" that starts with `key` by `line`.
  bool SetLinedLine(std::string_view key, const std::string& line) {
    const fs::path cfg = store_ / "lined.cfg";
    std::string text = ReadWhole(cfg);
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return false;
    const std::size_t end = text.find('\n', at);
    text.replace(at, end == std::string::npos ? std::string::npos : end - at, line);
    std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
    return true;
  }

 private:
  // The programs are found along PATH, the built ones first.
  std::vector<std::string> Environment() const {
    const char* path = std::getenv("PATH");
    const std::string first = pathFirst_.empty() ? "" : pathFirst_.string() + ":";
    return {"KVIX=" + store_.string(), "PATH=" + first + Binary("").string() + ":" + (path ? path : "")};
  }
  int Tmux(std::vector<std::string> words) {
    words.insert(words.begin(), {"-L", tmuxSocket_, "-f", "/dev/null"});
    return platform::RunProgram({"tmux", std::move(words)});
  }

  bool ListenOn(std::uint16_t port) {
    return SetLinedLine("port1.listen", "port1.listen = 127.0.0.1:" + std::to_string(port));
  }

  fs::path root_, store_, pathFirst_;
  std::string tmuxSocket_;
  std::uint16_t port_ = 0;
  bool ready_ = false;
  bool started_ = false;
};

struct Step {
  const char* waitFor;
  const char* send;
};

// Answers the board's questions in turn; false (with a failure naming the
// question) when one of them did not come.
bool Converse(TelnetCaller& caller, std::span<const Step> steps) {
  for (const Step& s : steps) {
    if (!caller.WaitFor(s.waitFor)) {
      ADD_FAILURE() << "no \"" << s.waitFor << "\" from the board; it sent: \"" << caller.Unconsumed() << "\"";
      return false;
    }
    caller.Send(s.send);
  }
  return true;
}

// The first user of an empty store registers as the master sysop, at the
// console: name, real name as offered, the password twice, no address,
// telephone or birthday.
struct ConsoleStep {
  const char* prompt;
  std::vector<std::string> keys;
};
const ConsoleStep kFirstAtConsole[] = {
    {"Namn:", {"Zez Azod", "Enter"}}, {"Riktigt namn: Zez Azod", {"Enter"}},
    {"senord:", {"hemlig", "Enter"}},  {"Verifiera      :", {"hemlig", "Enter"}},
    {"Adress (1/3) :", {"Enter"}},     {"Telefon      :", {"Enter"}},
    {"delsedatum :", {"Enter"}},       {"(Se) tiden =", {}}};

// The texts of the login arrive in the 7-bit Swedish set.
const Step kLogin[] = {
    {"Anv{ndarnamn: ", "Zez Azod\r"}, {"L|senord    : ", "hemlig\r"}, {kCommandPrompt, ""}};

const Step kLogout[] = {{"", "sluta\r"}, {"logga ut? ", "j"}};

TEST(BoardEndToEndTest, CallsLocalLoginAndStopAsTheSysopRunsTheBoard) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.Start());
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  EXPECT_NE(board.Screen().find(kHookBanner), std::string::npos) << board.Screen();
  EXPECT_NE(board.Screen().find("F1  - Local login"), std::string::npos) << board.Screen();

  // F1 at hook: the sysop registers at the console, then leaves; at the
  // console the line stays up, so "Sluta" asks nothing.
  board.Keys({"F1"});
  ASSERT_TRUE(board.ScreenHas("Hell dig o MasterSysop!")) << board.Screen();
  for (const ConsoleStep& step : kFirstAtConsole) {
    ASSERT_TRUE(board.Asks(step.prompt)) << step.prompt << "\n" << board.Screen();
    if (!step.keys.empty()) board.Keys(step.keys);
  }
  board.Keys({"sluta", "Enter"});
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_NE(board.Log().find("New user Zez Azod created"), std::string::npos) << board.Log();

  {  // A caller logs in and drops the line.
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(board.ScreenHas("Incoming call at 38400bps")) << board.Screen();
    ASSERT_TRUE(Converse(caller, kLogin));
    caller.Hangup();
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_NE(board.Log().find("logged off by dropping the carrier"), std::string::npos) << board.Log();

  {  // The next call logs in and out; the board hangs up.
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(Converse(caller, kLogin));
    ASSERT_TRUE(Converse(caller, kLogout));
    EXPECT_TRUE(caller.WaitClosed(kWaitMs)) << caller.Unconsumed();
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_NE(board.Log().find("User Zez Azod logged off\r\n"), std::string::npos) << board.Log();

  // Stopped while a caller is logged in: the session ends through the
  // board's own exit path and the caller is hung up.
  TelnetCaller last(board.Port());
  ASSERT_TRUE(last.Connected());
  ASSERT_TRUE(Converse(last, kLogin));
  ASSERT_TRUE(fs::exists(board.Store() / "KVIX.LCK"));
  EXPECT_EQ(board.Stop(), 0);
  EXPECT_TRUE(last.WaitClosed(kWaitMs)) << last.Unconsumed();
  // The board ended the session itself; it did not just lose the line when
  // the driver went away.
  const std::string log = board.Log();
  EXPECT_EQ(log.find("dropping the carrier", log.rfind("User Zez Azod logged on")), std::string::npos) << log;
  for (const char* left : {"KVIX.LCK", "operator_loop.pid", "dirty.lck"})
    EXPECT_FALSE(fs::exists(board.Store() / left)) << left;
  EXPECT_EQ(platform::RunProgram({Binary("lined").string(), {"--status", "-d", board.Store().string()}}), 1);
  EXPECT_EQ(platform::RunProgram({Binary("kvixsetup").string(), {"check", board.Store().string()}}), 0);
  // Every session reached its logout: no log record still says "connected".
  const std::string sessions = ReadWhole(board.Store() / "dat" / "lastuser.dat");
  ASSERT_EQ(sessions.size(), 4u * 22u);
  for (std::size_t at = 0; at < sessions.size(); at += 22)
    EXPECT_NE(static_cast<unsigned char>(sessions[at + 8]) | static_cast<unsigned char>(sessions[at + 9]) << 8, 1)
        << "session " << at / 22;
}

// The first call to a new board, from this machine, is offered the sysop's
// registration every time: kvix asks whether the caller is local right after
// opening the line, before it has read anything from it.
TEST(BoardEndToEndTest, FirstCallerFromLoopbackIsOfferedRegistrationEveryTime) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    Board board;
    ASSERT_TRUE(board.Ready());
    ASSERT_TRUE(board.Start());
    ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    const Step firstCall[] = {{"Hell dig o MasterSysop!", ""}, {"Namn: ", ""}};
    ASSERT_TRUE(Converse(caller, firstCall));
  }
}

// A line driver that cannot start is a mistake the sysop must mend: the
// loop shows lined's own reason on his screen and ends, instead of retrying
// behind hook's screen while the reason sits in lined.log.
TEST(BoardEndToEndTest, WhenTheLineDriverCannotStartTheScreenSaysWhyAndTheLoopEnds) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* what;
    bool portTaken;              // another program listens on the telnet port
    const char* linedLine;       // or a line of lined.cfg is wrong
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"port in use", true, nullptr, {"cannot listen on 127.0.0.1:", "Address already in use", "not started"}},
      {"unknown kind", false, "port1.kind = modem", {"lined.cfg:", "port1.kind = modem", "not started"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ASSERT_TRUE(board.Ready());
    std::optional<platform::Descriptor> taken;
    if (c.portTaken) {
      auto listener = platform::ListenTcp("127.0.0.1", board.Port(), nullptr);
      ASSERT_TRUE(listener);
      taken = std::move(*listener);
    }
    if (c.linedLine != nullptr) {
      ASSERT_TRUE(board.SetLinedLine("port1.kind", c.linedLine));
    }
    ASSERT_TRUE(board.Start(true));
    ASSERT_TRUE(board.ScreenHas("[the loop ended with 1]")) << board.Screen();
    const std::string screen = board.Screen();
    for (const std::string& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    if (c.portTaken) {
      EXPECT_NE(screen.find(":" + std::to_string(board.Port())), std::string::npos) << screen;
    }
    EXPECT_EQ(screen.find(kHookBanner), std::string::npos) << "hook ran without a line driver:\n" << screen;
    EXPECT_FALSE(fs::exists(board.Store() / "operator_loop.pid"));
  }
}

// A line driver that stops while hook waits is started once more; stopping
// again before a call was served ends the loop with its last words shown.
TEST(BoardEndToEndTest, ALineDriverThatStopsIsStartedOnceMore) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.Start(true));
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  const auto lined = [&](const char* what) {
    return platform::RunProgram({Binary("lined").string(), {what, "-d", board.Store().string()}});
  };
  // The first stop may see the new driver before it has seen the old one
  // go, so its own answer is not the test's: the pid in lined.pid is.
  const std::string first = ReadWhole(board.Store() / "lined.pid");
  lined("--stop");
  ASSERT_TRUE(WaitUntil([&] {
    return lined("--status") == 0 && ReadWhole(board.Store() / "lined.pid") != first;
  })) << board.Screen();
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  ASSERT_EQ(lined("--stop"), 0);
  ASSERT_TRUE(board.ScreenHas("[the loop ended with 1]")) << board.Screen();
  const std::string screen = board.Screen();
  EXPECT_NE(screen.find("stopping on signal 15"), std::string::npos) << screen;
  EXPECT_NE(screen.find("It stopped again before a call was served"), std::string::npos) << screen;
  EXPECT_NE(lined("--status"), 0);
}

// A crash must not keep the board down: kvix is SIGKILLed in the middle of
// a call, just after it saved a text, as a power cut or the kernel's
// out-of-memory killer would end it. The next caller gets in all the same:
// the loop unlocks the dead run's KVIX.LCK, the board repairs the store and
// starts again, and nobody touches a file. A second kvix started beside a
// live one is still refused, and so is the unlock.
TEST(BoardEndToEndTest, AKilledBoardLetsTheNextCallerInAfterItsRepair) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.Start());
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  board.Keys({"F1"});
  for (const ConsoleStep& step : kFirstAtConsole) {
    ASSERT_TRUE(board.Asks(step.prompt)) << step.prompt << "\n" << board.Screen();
    if (!step.keys.empty()) board.Keys(step.keys);
  }
  board.Keys({"sluta", "Enter"});
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();

  const fs::path lock = board.Store() / "KVIX.LCK";
  {
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(Converse(caller, kLogin));
    const Step write[] = {{"", "inl{gg allm{nt\r"}, {"rende: ", "Innan kraschen\r"},
                          {"1:", "En rad.\r"},       {"2:", "!spara\r"},
                          {"sparad.", ""}};
    ASSERT_TRUE(Converse(caller, write));
    ASSERT_TRUE(fs::exists(board.Store() / "dirty.lck"));
    const std::optional<platform::LockHolder> kvix = platform::FindLockHolder(lock);
    ASSERT_TRUE(kvix);
    EXPECT_EQ(kvix->program, "kvix");
    ASSERT_EQ(platform::RunProgram({"kill", {"-KILL", std::to_string(kvix->pid)}}), 0);
    caller.Hangup();
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();

  {  // The first call after the crash finds the store half-written: the
     // board repairs it and asks the caller to call back.
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    const Step repaired[] = {{"System files may be corrupt, calling fixGit()", ""},
                             {"Bye bye, please call back again later.", ""}};
    ASSERT_TRUE(Converse(caller, repaired));
    EXPECT_TRUE(caller.WaitClosed(kWaitMs)) << caller.Unconsumed() << ReadWhole(board.Store() / "lined.log");
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  TelnetCaller next(board.Port());
  ASSERT_TRUE(next.Connected());
  // The sysop is told of the repair at login.
  const Step loginAfterRepair[] = {{"Anv{ndarnamn: ", "Zez Azod\r"},
                                   {"L|senord    : ", "hemlig\r"},
                                   {"fixGit() has been performed, please inform MasterSysop.", ""},
                                   {"<RETURN>", "\r"},
                                   {"Totalt 1 text i ett m", ""}};  // the text saved before the kill
  ASSERT_TRUE(Converse(next, loginAfterRepair));
  // The login's screens may fill a page before the prompt.
  for (int pages = 0;; ++pages) {
    const int seen = next.WaitForEither("<RETURN>", "sta text - ", kWaitMs);
    ASSERT_TRUE(seen >= 0 && pages < 5) << next.Unconsumed();
    if (seen == 1) break;
    next.Send("\r");
  }
  EXPECT_FALSE(fs::exists(board.Store() / "dirty.lck"));

  // While this call runs: a second board and an unlock are both refused.
  const fs::path out = board.Store() / "second.out";
  const std::string second = "KVIX='" + board.Store().string() + "' '" + Binary("kvix").string() +
                             "' </dev/null >'" + out.string() + "' 2>&1";
  EXPECT_EQ(platform::RunProgram({"sh", {"-c", second}}), 38) << ReadWhole(out);
  EXPECT_NE(ReadWhole(out).find("KVIX: not a multiuser system."), std::string::npos) << ReadWhole(out);
  const std::string unlock = "'" + Binary("kvixsetup").string() + "' unlock '" + board.Store().string() +
                             "' >'" + out.string() + "' 2>&1";
  EXPECT_EQ(platform::RunProgram({"sh", {"-c", unlock}}), 1);
  EXPECT_NE(ReadWhole(out).find("KVIX.LCK is held by kvix (pid"), std::string::npos) << ReadWhole(out);
  EXPECT_TRUE(fs::exists(lock));

  ASSERT_TRUE(Converse(next, kLogout));
  EXPECT_TRUE(next.WaitClosed(kWaitMs)) << next.Unconsumed();
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_EQ(platform::RunProgram({Binary("kvixsetup").string(), {"check", board.Store().string()}}), 0);
}

// Callers on the terminals of today: a client reporting an xterm-like type
// gets UTF-8 from the first prompt, registers with it as its set and types
// in it; box drawing and Swedish letters come back byte for byte. A client
// reporting plain "ANSI" gets the 7-bit set of the login.
TEST(BoardEndToEndTest, AnXtermCallerSpeaksUtf8AndAnAnsiCallerTheSevenBitSet) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  Board board;
  ASSERT_TRUE(board.Ready());
  ASSERT_TRUE(board.Start());
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  {
    TelnetCaller caller(board.Port(), "XTERM-256COLOR");
    ASSERT_TRUE(caller.Connected());
    // This file is UTF-8: its Swedish texts are the bytes the caller gets.
    const Step registration[] = {
        {"Hell dig o MasterSysop!", ""},
        {"Namn: ", "Zez Azod\r"},
        {"Riktigt namn: Zez Azod", "\r"},
        {"senord", "hemlig\r"},
        {"Verifiera      :", "hemlig\r"},
        {"Adress (1/3) :", "\r"},
        {"Telefon      :", "\r"},
        {"Födelsedatum :", "\r"},
        {"Du är nu medlem i det obligatoriska mötet Allmänt", ""},
        {"(Se) tiden = ", "gå nyheter\r"},
        {"Du befinner dig i Nyheter", ""},
        {"tiden - ", "inlägg allmänt\r"},
        {"Ärende: ", "Rutor\r"},
        {"1:", "┌──┐ åäö ÅÄÖ é ü\r"},
        {"2:", "└──┘ ░▒▓█\r"},
        {"3:", "!spara\r"},
        {"Text 1 sparad.", "1\r"},
        {"┌──┐ åäö ÅÄÖ é ü\r\n└──┘ ░▒▓█\r\n", ""},
    };
    ASSERT_TRUE(Converse(caller, registration));
    ASSERT_TRUE(Converse(caller, kLogout));
    EXPECT_TRUE(caller.WaitClosed(kWaitMs)) << caller.Unconsumed();
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  {
    TelnetCaller ansi(board.Port(), "ANSI");
    ASSERT_TRUE(ansi.Connected());
    ASSERT_TRUE(Converse(ansi, std::span(kLogin).first(2)));
    ansi.Hangup();
  }
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();

  // The sysop's "login.charset = ascii" holds for every terminal.
  const std::string store = board.Store().string();
  ASSERT_EQ(platform::RunProgram({Binary("kvixsetup").string(), {"set", store, "login.charset", "ascii"}}), 0);
  const fs::path shown = board.Store() / "show.out";
  platform::RunProgram({"sh", {"-c", "'" + Binary("kvixsetup").string() + "' show '" + store + "' >'" +
                                         shown.string() + "'"}});
  EXPECT_NE(ReadWhole(shown).find("login.charset = ascii\n"), std::string::npos) << ReadWhole(shown);
  TelnetCaller xterm(board.Port(), "xterm");
  ASSERT_TRUE(xterm.Connected());
  ASSERT_TRUE(Converse(xterm, std::span(kLogin).first(2)));
}

// toss SIGKILLed in the middle of its run after a call, with KVIX.LCK held:
// the loop unlocks the dead run's lock and runs toss again, and the next
// caller gets in without anybody touching a file. The first toss the loop
// starts is held (by strace) just after it took the lock, and killed there.
TEST(BoardEndToEndTest, AKilledTosserLetsTheNextRunAndCallerIn) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (!platform::FindProgram("strace")) GTEST_SKIP() << "strace is not installed";
  Board board;
  ASSERT_TRUE(board.Ready());
  const fs::path standIns = board.Root() / "stand-ins";
  fs::create_directories(standIns);
  {
    std::ofstream wrapper(standIns / "toss");
    wrapper << "#!/bin/sh\n"
               "if [ ! -f \"$KVIX/toss.held\" ]; then\n"
               "  echo $$ >\"$KVIX/toss.held\"\n"
               "  exec strace -qq -o /dev/null -P dat/fido.dat -e trace=openat -e inject=openat:delay_exit=60000000 '"
            << Binary("toss").string() << "' \"$@\"\n"
               "fi\n"
               "exec '" << Binary("toss").string() << "' \"$@\"\n";
  }
  fs::permissions(standIns / "toss", fs::perms::owner_all);
  board.PutFirstOnPath(standIns);
  ASSERT_TRUE(board.Start());
  ASSERT_TRUE(board.ScreenHas(kHookWaiting)) << board.Screen();
  board.Keys({"F1"});
  for (const ConsoleStep& step : kFirstAtConsole) {
    ASSERT_TRUE(board.Asks(step.prompt)) << step.prompt << "\n" << board.Screen();
    if (!step.keys.empty()) board.Keys(step.keys);
  }
  board.Keys({"sluta", "Enter"});
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();

  {  // A text written makes the loop run "toss SCAN" after the call.
    TelnetCaller caller(board.Port());
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(Converse(caller, kLogin));
    const Step write[] = {{"", "inl{gg allm{nt\r"}, {"rende: ", "Till tossern\r"}, {"1:", "En rad.\r"},
                          {"2:", "!spara\r"},       {"sparad.", ""}};
    ASSERT_TRUE(Converse(caller, write));
    ASSERT_TRUE(Converse(caller, kLogout));
    EXPECT_TRUE(caller.WaitClosed(kWaitMs)) << caller.Unconsumed();
  }
  const fs::path lock = board.Store() / "KVIX.LCK";
  std::optional<platform::LockHolder> toss;
  ASSERT_TRUE(WaitUntil([&] {
    toss = platform::FindLockHolder(lock);
    return toss && toss->program == "toss";
  })) << board.Screen();
  ASSERT_EQ(platform::RunProgram({"kill", {"-KILL", std::to_string(toss->pid)}}), 0);
  // strace, which held it, does not always notice its tracee's end.
  std::string strace = ReadWhole(board.Store() / "toss.held");
  strace.erase(strace.find_last_not_of("\n") + 1);
  platform::RunProgram({"kill", {"-KILL", strace}});
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_FALSE(fs::exists(lock));

  TelnetCaller next(board.Port());
  ASSERT_TRUE(next.Connected());
  ASSERT_TRUE(Converse(next, std::span(kLogin).first(2)));
  next.Hangup();
  ASSERT_TRUE(board.BackAtHook()) << board.Screen();
  EXPECT_EQ(platform::RunProgram({Binary("kvixsetup").string(), {"check", board.Store().string()}}), 0);
}

}  // namespace
}  // namespace tools
