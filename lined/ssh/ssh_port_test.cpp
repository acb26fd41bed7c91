// The ssh port against the real OpenSSH client: a real lined on loopback
// serves it, the line library plays the board, and the client runs in a tmux
// pane, so it has a terminal of a known size as a caller's would.
// Every wait gives up after a few seconds; the fixture stops what it started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lined/ssh_port_maker.h"
#include "platform/line/line.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace lined {
namespace {

namespace fs = std::filesystem;
using platform::Deadline;

// Long enough for an ssh handshake on a machine busy with other tests.
constexpr std::uint64_t kWaitMs = 20000;

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool WaitUntil(const std::function<bool()>& done) {
  const Deadline until = Deadline::After(kWaitMs);
  while (!done()) {
    if (until.Expired()) return false;
    platform::SleepMilliseconds(50);
  }
  return true;
}

std::string Lined() { return (fs::path(BBS_BINARY_DIR) / "bin" / "lined").string(); }

// Reads what the port delivers until `text` shows up (or the wait ends).
std::string ReadUntil(platform::FossilPort& port, std::string_view text) {
  std::string got;
  const Deadline until = Deadline::After(kWaitMs);
  while (got.find(text) == std::string::npos && !until.Expired())
    if (const auto c = port.ReceiveWait(until)) got.push_back(static_cast<char>(*c));
  return got;
}

class SshPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::FindProgram("ssh") || !platform::FindProgram("tmux"))
      GTEST_SKIP() << "the OpenSSH client (openssh-client) and tmux are needed";
    std::random_device random;
    const std::string tag = std::to_string(random() % 1000000000u);
    dir_ = fs::path(::testing::TempDir()) / ("lined_ssh_" + tag);
    tmuxSocket_ = "lined_ssh_" + tag;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto probe = platform::ListenTcp("127.0.0.1", 0, nullptr);
    ASSERT_TRUE(probe);
    port_ = platform::LocalPort(probe->Get());
    probe.reset();
    config_ = "port1.kind = ssh\nport1.listen = 127.0.0.1:" + std::to_string(port_) + "\nport1.ring_interval = 1\n";
    std::ofstream(dir_ / "lined.cfg") << config_;
  }
  void TearDown() override {
    if (dir_.empty()) return;
    Tmux({"kill-server"});
    platform::RunProgram({Lined(), {"--stop", "-d", dir_.string()}});
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  int StartDriver() { return platform::RunProgram({Lined(), {"-d", dir_.string()}}); }
  bool MakeKey() { return !CreateHostKey(dir_ / "ssh_host_ed25519_key"); }
  std::string Log() { return ReadWhole(dir_ / "lined.log"); }

  std::vector<std::string> Ssh(std::vector<std::string> extra) const {
    std::vector<std::string> words = {"ssh", "-p", std::to_string(port_), "-o", "StrictHostKeyChecking=no",
                                      "-o", "UserKnownHostsFile=" + (dir_ / "known_hosts").string(),
                                      "-o", "BatchMode=yes", "-o", "LogLevel=ERROR"};
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
  }
  // The client in a new tmux window of 100 x 40, TERM=xterm-256color; the
  // window stays after the client ends, to show what it printed.
  void StartCaller(const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> words = {"start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";",
                                      "new-session", "-d", "-x", "100", "-y", "40", "-s", name,
                                      "env", "TERM=xterm-256color"};
    for (std::string& w : Ssh(std::move(extra))) words.push_back(std::move(w));
    Tmux(std::move(words));
  }
  // The client to its end without a terminal; what it printed.
  std::string RunCaller(std::vector<std::string> extra) {
    const fs::path out = dir_ / "client.out";
    // The words reach sh as its positional parameters, never as script text.
    std::vector<std::string> words = {"-c", "exec \"$@\" >\"$0\" 2>&1 </dev/null", out.string()};
    for (std::string& w : Ssh(std::move(extra))) words.push_back(std::move(w));
    platform::RunProgram({"sh", std::move(words)});
    return ReadWhole(out);
  }
  std::string Screen(const std::string& name) {
    const fs::path out = dir_ / ("screen_" + name);
    Tmux({"capture-pane", "-b", name, "-t", name, ";", "save-buffer", "-b", name, out.string()});
    return ReadWhole(out);
  }
  bool ScreenHas(const std::string& name, std::string_view text) {
    return WaitUntil([&] { return Screen(name).find(text) != std::string::npos; });
  }
  int Tmux(std::vector<std::string> words) {
    words.insert(words.begin(), {"-L", tmuxSocket_, "-f", "/dev/null"});
    return platform::RunProgram({"tmux", std::move(words)});
  }
  // Opens port 1 and lets the ringing caller in: RING, ATA, CONNECT.
  void Answer(platform::Line& line) {
    ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
    EXPECT_NE(ReadUntil(*line.Port(), "\r\nRING\r\n").find("RING"), std::string::npos);
    const std::string ata = "ATA\r";
    line.WriteBlock(std::as_bytes(std::span(ata)));
    EXPECT_NE(ReadUntil(*line.Port(), "\r\nCONNECT 38400\r\n").find("CONNECT 38400"), std::string::npos);
    EXPECT_EQ(line.CheckCarrier(), 1);
  }

  fs::path dir_;
  std::string tmuxSocket_, config_;
  std::uint16_t port_ = 0;
};

TEST_F(SshPortTest, CallerComesThroughTheModemWithItsTerminalAndLeavesWithTheCarrier) {
  ASSERT_TRUE(MakeKey());
  ASSERT_EQ(StartDriver(), 0) << Log();
  StartCaller("caller", {"-tt", "bbs@127.0.0.1"});
  platform::Line line(dir_);
  Answer(line);
  const platform::LineCaller& who = line.Port()->Caller();
  EXPECT_EQ(who.columns, 100);
  EXPECT_EQ(who.rows, 40);
  EXPECT_EQ(who.terminalType, "xterm-256color");
  EXPECT_TRUE(who.local);
  EXPECT_EQ(who.address.rfind("127.0.0.1:", 0), 0u) << who.address;

  const std::string hello = "Hello from the board\r\n";
  line.WriteBlock(std::as_bytes(std::span(hello)));
  EXPECT_TRUE(ScreenHas("caller", "Hello from the board")) << Screen("caller");
  Tmux({"send-keys", "-t", "caller", "typed", "Enter"});
  EXPECT_EQ(ReadUntil(*line.Port(), "typed\r"), "typed\r");

  // A window change on the way reaches the line as the first size did.
  Tmux({"resize-window", "-t", "caller", "-x", "120", "-y", "50"});
  EXPECT_TRUE(WaitUntil([&] {
    line.PeekChar();  // takes the driver's messages in
    return line.Port()->Caller().columns == 120 && line.Port()->Caller().rows == 50;
  })) << line.Port()->Caller().columns << "x" << line.Port()->Caller().rows;

  // The client's escape ends it at once: the carrier goes with the channel.
  Tmux({"send-keys", "-t", "caller", "Enter", "~."});
  EXPECT_TRUE(WaitUntil([&] { return line.CheckCarrier() == 0; }));
  EXPECT_NE(Log().find("(caller hung up)"), std::string::npos) << Log();
}

TEST_F(SshPortTest, TheProgramHangingUpEndsTheClient) {
  ASSERT_TRUE(MakeKey());
  ASSERT_EQ(StartDriver(), 0) << Log();
  StartCaller("caller", {"-tt", "bbs@127.0.0.1"});
  platform::Line line(dir_);
  Answer(line);
  line.SetDTR(false);
  // The client says the board closed the connection; its pane then dies,
  // and tmux, its last pane gone, may end before it shows that.
  EXPECT_TRUE(WaitUntil([&] {
    const std::string screen = Screen("caller");
    return screen.find("closed by remote host") != std::string::npos || screen.find("Pane is dead") != std::string::npos;
  })) << Screen("caller");
  EXPECT_NE(Log().find("(DTR dropped)"), std::string::npos) << Log();
}

TEST_F(SshPortTest, ASecondCallerGetsTheBusyText) {
  ASSERT_TRUE(MakeKey());
  ASSERT_EQ(StartDriver(), 0) << Log();
  StartCaller("first", {"-tt", "bbs@127.0.0.1"});
  platform::Line line(dir_);
  Answer(line);
  EXPECT_NE(RunCaller({"-tt", "bbs@127.0.0.1"}).find("\r\nBUSY - the line is in use, please call again later.\r\n"),
            std::string::npos);
  EXPECT_EQ(line.CheckCarrier(), 1);  // the first call goes on
  const std::string still = "still here\r\n";
  line.WriteBlock(std::as_bytes(std::span(still)));
  EXPECT_TRUE(ScreenHas("first", "still here")) << Screen("first");
}

// What is not a terminal is refused and never rings: a command, a
// subsystem, a forwarding, a user name other than the one configured.
TEST_F(SshPortTest, AnythingButATerminalIsRefusedAndNothingRings) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* clientSays;
  };
  const std::vector<Case> cases = {
      {"command", {"bbs@127.0.0.1", "touch", (dir_ / "ran").string()}, "exec request failed"},
      {"subsystem", {"-s", "bbs@127.0.0.1", "sftp"}, "subsystem request failed"},
      {"shell without a terminal", {"-T", "bbs@127.0.0.1"}, "shell request failed"},
      {"other user", {"-tt", "guest@127.0.0.1"}, "Permission denied"},
  };
  config_ += "port1.ssh_user = bbs\n";
  std::ofstream(dir_ / "lined.cfg") << config_;
  ASSERT_TRUE(MakeKey());
  ASSERT_EQ(StartDriver(), 0) << Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = RunCaller(c.args);
    EXPECT_NE(said.find(c.clientSays), std::string::npos) << said;
  }
  // A local forwarding asked for by a client without a terminal: the
  // forwarded connection is closed unserved.
  // Its own free port: the one after ours may be another test's.
  auto probe = platform::ListenTcp("127.0.0.1", 0, nullptr);
  ASSERT_TRUE(probe);
  const std::uint16_t forwarded = platform::LocalPort(probe->Get());
  probe.reset();
  StartCaller("forward", {"-N", "-L", "127.0.0.1:" + std::to_string(forwarded) + ":127.0.0.1:" +
                                           std::to_string(port_), "bbs@127.0.0.1"});
  std::optional<platform::Descriptor> tunnel;
  ASSERT_TRUE(WaitUntil([&] { return (tunnel = platform::ConnectTcp("127.0.0.1", forwarded)).has_value(); }));
  std::array<std::byte, 64> buffer{};
  EXPECT_TRUE(WaitUntil([&] { return platform::ReadSome(tunnel->Get(), buffer).closed; }));
  EXPECT_FALSE(fs::exists(dir_ / "ran"));
  EXPECT_EQ(Log().find("connect from"), std::string::npos) << Log();
}

TEST_F(SshPortTest, NoPortWithoutAHostKeyOfTheOwnerAlone) {
  struct Case {
    const char* name;
    bool makeKey;
    fs::perms mode;
    const char* logSays;
  };
  const Case cases[] = {
      {"missing", false, fs::perms::none, "no host key"},
      {"readable by the group", true, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
       "may be read by others"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "ssh_host_ed25519_key");
    if (c.makeKey) {
      ASSERT_TRUE(MakeKey());
      fs::permissions(dir_ / "ssh_host_ed25519_key", c.mode);
    }
    EXPECT_EQ(StartDriver(), 1);
    EXPECT_NE(Log().find(c.logSays), std::string::npos) << Log();
    EXPECT_NE(Log().find("not started"), std::string::npos) << Log();
  }
  ASSERT_TRUE(fs::remove(dir_ / "ssh_host_ed25519_key"));
  ASSERT_TRUE(MakeKey());
  EXPECT_EQ(fs::status(dir_ / "ssh_host_ed25519_key").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(StartDriver(), 0) << Log();
}

}  // namespace
}  // namespace lined
