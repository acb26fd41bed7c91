// The whole board over SSH as a new sysop opens it: lined.cfg with an ssh
// port written before kvixsetup init (which makes the host key), the
// operator loop in one tmux session, and the real OpenSSH client in
// another, its terminal a tmux pane whose output is also written to a file
// (pipe-pane), so the test reads the byte stream the board sent.
// Every wait gives up after a few seconds; the fixture stops what it started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "lined/ssh_port_maker.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kWaitMs = 8000;  // the modem rings every 3 s: one missed ring fits
constexpr const char* kHookWaiting = "Waiting for a call";

fs::path Binary(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool WaitUntil(const std::function<bool()>& done) {
  const platform::Deadline until = platform::Deadline::After(kWaitMs);
  while (!done()) {
    if (until.Expired()) return false;
    platform::SleepMilliseconds(50);
  }
  return true;
}

struct Step {
  const char* waitFor;
  const char* send;
};

class SshBoard {
 public:
  SshBoard() {
    std::random_device random;
    const std::string tag = std::to_string(random() % 1000000000u);
    root_ = fs::path(::testing::TempDir()) / ("ssh_board_" + tag);
    tmuxSocket_ = "ssh_board_" + tag;
    fs::remove_all(root_);
    store_ = root_ / "board";
    fs::create_directories(store_);
    auto probe = platform::ListenTcp("127.0.0.1", 0, nullptr);
    if (!probe) return;
    port_ = platform::LocalPort(probe->Get());
    probe.reset();
    std::ofstream(store_ / "lined.cfg") << "port1.kind = ssh\nport1.listen = 127.0.0.1:" << port_ << "\n";
    ready_ = platform::RunProgram({Binary("kvixsetup").string(), {"init", store_.string()}}) == 0;
  }
  ~SshBoard() {
    if (started_) {
      std::vector<std::string> words = Environment();
      words.push_back((fs::path(BBS_SOURCE_DIR) / "tools/operator_loop.sh").string());
      words.push_back("--stop");
      platform::RunProgram({"env", words});
      Tmux({"kill-server"});
      platform::RunProgram({Binary("lined").string(), {"--stop", "-d", store_.string()}});
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  SshBoard(const SshBoard&) = delete;
  SshBoard& operator=(const SshBoard&) = delete;

  bool Ready() const { return ready_; }
  const fs::path& Store() const { return store_; }

  bool Start() {
    std::vector<std::string> words = {"new-session", "-d", "-x", "100", "-y", "30", "-s", "board", "env"};
    for (const std::string& setting : Environment()) words.push_back(setting);
    words.push_back((fs::path(BBS_SOURCE_DIR) / "tools/operator_loop.sh").string());
    started_ = Tmux(std::move(words)) == 0;
    return started_;
  }
  bool ConsoleHas(std::string_view text) {
    return WaitUntil([&] { return Capture("board").find(text) != std::string::npos; });
  }
  // hook waiting again with nothing of the call on its screen.
  bool BackAtHook() {
    return WaitUntil([&] {
      const std::string s = Capture("board");
      return s.find(kHookWaiting) != std::string::npos && s.find("tiden") == std::string::npos;
    });
  }

  // A caller: ssh in a tmux pane of 100 x 40 as the given terminal type.
  void Call(const std::string& terminalType) {
    ++calls_;
    stream_ = root_ / ("call" + std::to_string(calls_) + ".out");
    consumed_ = 0;
    const std::string quoted = "'" + stream_.string() + "'";  // our own scratch path: no quotes inside
    Tmux({"new-session", "-d", "-x", "100", "-y", "40", "-s", Caller(), "env", "TERM=" + terminalType, "ssh",
          "-tt", "-p", std::to_string(port_), "-o", "StrictHostKeyChecking=no", "-o",
          "UserKnownHostsFile=" + (root_ / "known_hosts").string(), "-o", "BatchMode=yes", "bbs@127.0.0.1", ";",
          "pipe-pane", "-t", Caller(), "-o", "cat >>" + quoted});
  }
  // Answers the board's questions in turn; false with a failure naming
  // the one that did not come.
  bool Converse(std::span<const Step> steps) {
    for (const Step& s : steps) {
      std::size_t at = std::string::npos;
      WaitUntil([&] { return (at = ReadWhole(stream_).find(s.waitFor, consumed_)) != std::string::npos; });
      if (at == std::string::npos) {
        ADD_FAILURE() << "no \"" << s.waitFor << "\" from the board; it sent: \""
                      << ReadWhole(stream_).substr(consumed_) << "\"";
        return false;
      }
      consumed_ = at + std::string_view(s.waitFor).size();
      if (*s.send != '\0') Tmux({"send-keys", "-t", Caller(), "-l", s.send});
    }
    return true;
  }
  // The client's escape: it ends at once, as a caller closing the window.
  void HangUp() { Tmux({"send-keys", "-t", Caller(), "Enter", "~."}); }
  bool CallerGone() {
    return WaitUntil([&] { return Tmux({"has-session", "-t", Caller()}) != 0; });
  }

 private:
  std::string Caller() const { return "caller" + std::to_string(calls_); }
  std::vector<std::string> Environment() const {
    const char* path = std::getenv("PATH");
    return {"KVIX=" + store_.string(), "PATH=" + Binary("").string() + ":" + (path ? path : "")};
  }
  std::string Capture(const std::string& session) {
    const fs::path out = root_ / "screen.txt";
    Tmux({"capture-pane", "-b", "shot", "-t", session, ";", "save-buffer", "-b", "shot", out.string()});
    return ReadWhole(out);
  }
  int Tmux(std::vector<std::string> words) {
    words.insert(words.begin(), {"-L", tmuxSocket_, "-f", "/dev/null"});
    return platform::RunProgram({"tmux", std::move(words)});
  }

  fs::path root_, store_, stream_;
  std::string tmuxSocket_;
  std::uint16_t port_ = 0;
  int calls_ = 0;
  std::size_t consumed_ = 0;
  bool ready_ = false;
  bool started_ = false;
};

TEST(SshBoardTest, ANewSysopsFirstCallerRegistersReadsAndComesBackOverSsh) {
  if (!lined::SshSupported()) GTEST_SKIP() << "built without libssh (libssh-dev)";
  if (!platform::FindProgram("ssh") || !platform::FindProgram("tmux"))
    GTEST_SKIP() << "the OpenSSH client (openssh-client) and tmux are needed";
  SshBoard board;
  ASSERT_TRUE(board.Ready());
  EXPECT_EQ(fs::status(board.Store() / "ssh_host_ed25519_key").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(board.Start());
  ASSERT_TRUE(board.ConsoleHas(kHookWaiting));

  // The terminal type of the pty request chooses UTF-8, as telnet's does.
  board.Call("xterm-256color");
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
      {"Ärende: ", "Över SSH\r"},
      {"1:", "Räksmörgås åt alla\r"},
      {"2:", "!spara\r"},
      {"Text 1 sparad.", ""},
      {"nästa möte - ", "sluta\r"},
      {"logga ut? ", "j"},
  };
  ASSERT_TRUE(board.Converse(registration));
  EXPECT_TRUE(board.CallerGone());  // the board hung up: the client ended
  ASSERT_TRUE(board.BackAtHook());

  // Back the next time, reads the text, and closes the client mid-session:
  // the carrier goes and the board is ready for the next caller.
  board.Call("xterm-256color");
  const Step again[] = {
      {"Användarnamn: ", "Zez Azod\r"},
      {"Lösenord    : ", "hemlig\r"},
      {"Du befinner dig i Allmänt", ""},
      {"<RETURN>", "\r"},
      {"nästa text - ", "\r"},
      {"Räksmörgås åt alla", ""},
  };
  ASSERT_TRUE(board.Converse(again));
  board.HangUp();
  EXPECT_TRUE(board.CallerGone());
  ASSERT_TRUE(board.BackAtHook());
  EXPECT_NE(ReadWhole(board.Store() / "log" / "KVIX.LOG").find("logged off by dropping the carrier"),
            std::string::npos);
}

}  // namespace
}  // namespace tools
