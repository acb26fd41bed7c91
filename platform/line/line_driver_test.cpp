// The line library against a real lined on loopback: a TCP client plays the
// caller, the library plays the board.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/line/line.h"
#include "platform/line/line_config.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace {

namespace fs = std::filesystem;
using platform::Deadline;
using platform::FossilPort;
using platform::Line;

constexpr std::size_t kGreetingSize = 21;  // seven three-byte offers

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::uint16_t FreeTcpPort() {
  auto s = platform::ListenTcp("127.0.0.1", 0, nullptr);
  return s ? platform::LocalPort(s->Get()) : 0;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A caller on a raw TCP socket.
class Caller {
 public:
  explicit Caller(std::uint16_t port) {
    if (auto s = platform::ConnectTcp("127.0.0.1", port)) socket_ = std::move(*s);
  }
  bool Connected() const { return socket_.IsOpen(); }
  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto r = platform::WriteSome(socket_.Get(), std::as_bytes(std::span(bytes)));
      if (r.closed) return;
      bytes.remove_prefix(r.bytes);
      if (r.wouldBlock) platform::WaitFor(*std::make_unique<std::array<platform::WaitEntry, 1>>(
                                              std::array{platform::WaitEntry{.fd = socket_.Get(), .write = true}}),
                                          Deadline::After(1000));
    }
  }
  // Reads until `want` bytes arrived, the peer closed, or 3 s passed.
  std::string Receive(std::size_t want) {
    const Deadline until = Deadline::After(3000);
    while (received_.size() < want && !closed_ && !until.Expired()) Pump(until);
    return received_;
  }
  std::string ReceiveUntil(std::string_view text) {
    const Deadline until = Deadline::After(3000);
    while (received_.find(text) == std::string::npos && !closed_ && !until.Expired()) Pump(until);
    return received_;
  }
  bool WaitClosed() {
    const Deadline until = Deadline::After(3000);
    while (!closed_ && !until.Expired()) Pump(until);
    return closed_;
  }
  void Close() { socket_.Reset(); }
  std::string& Received() { return received_; }

 private:
  void Pump(const Deadline& until) {
    if (!platform::WaitReadable(socket_.Get(), until)) return;
    char buffer[65536];
    const auto r = platform::ReadSome(socket_.Get(), std::as_writable_bytes(std::span(buffer)));
    if (r.closed) closed_ = true;
    received_.append(buffer, r.bytes);
  }
  platform::Descriptor socket_;
  std::string received_;
  bool closed_ = false;
};

// Reads what the port delivers until `text` shows up (or 3 s pass).
std::string ReadUntil(FossilPort& port, std::string_view text) {
  std::string got;
  const Deadline until = Deadline::After(3000);
  while (got.find(text) == std::string::npos && !until.Expired()) {
    if (const auto c = port.ReceiveWait(until)) got.push_back(static_cast<char>(*c));
  }
  return got;
}

void WriteAll(FossilPort& port, std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(port.WriteBlock(std::as_bytes(std::span(bytes))));
    if (!bytes.empty()) port.WaitWritable(Deadline::After(1000));
  }
}

class LineDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lined_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tcpPort_ = FreeTcpPort();
    WriteConfig("port1.kind = telnet\nport1.listen = 127.0.0.1:" + std::to_string(tcpPort_) +
                "\nport1.ring_interval = 1\n");
  }
  void TearDown() override {
    StopDriver();
    fs::remove_all(dir_);
  }
  void WriteConfig(const std::string& text) {
    config_ = text;
    std::ofstream(dir_ / "lined.cfg") << text;
  }

  void StartDriver() {
    const std::string lined = std::string(BBS_BINARY_DIR) + "/bin/lined";
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::size_t logBefore = ReadFile(dir_ / "lined.log").size();
      pid_ = ::fork();
      if (pid_ == 0) {
        ::execl(lined.c_str(), "lined", "-f", "-d", dir_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      // Ready once every port is open: the driver says so after the last.
      std::string said;
      const Deadline until = Deadline::After(5000);
      while (!until.Expired() && said.find("started, pid") == std::string::npos &&
             said.find("not started") == std::string::npos) {
        platform::Delay(10);
        said = ReadFile(dir_ / "lined.log").substr(logBefore);
      }
      if (said.find("cannot listen") == std::string::npos) return;
      // Another process took the free port between the probe and the bind.
      StopDriver();
      const std::string old = "127.0.0.1:" + std::to_string(tcpPort_);
      tcpPort_ = FreeTcpPort();
      std::string text = config_;
      if (const auto at = text.find(old); at != std::string::npos)
        text.replace(at, old.size(), "127.0.0.1:" + std::to_string(tcpPort_));
      WriteConfig(text);
    }
  }
  int StopDriver() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    ::kill(pid_, SIGCONT);  // a test that stopped it may have failed before going on
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Opens port 1 and lets the caller in: RING, ATA, CONNECT.
  void Answer(Line& line, Caller& caller) {
    ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
    ASSERT_TRUE(caller.Connected());
    EXPECT_NE(ReadUntil(*line.Port(), "\r\nRING\r\n").find("RING"), std::string::npos);
    WriteAll(*line.Port(), "ATA\r");
    EXPECT_NE(ReadUntil(*line.Port(), "\r\nCONNECT 38400\r\n").find("CONNECT 38400"), std::string::npos);
    EXPECT_EQ(line.CheckCarrier(), 1);
    EXPECT_EQ(caller.Receive(kGreetingSize).size(), kGreetingSize);
    caller.Received().clear();
  }

  fs::path dir_;
  std::string config_;
  std::uint16_t tcpPort_ = 0;
  pid_t pid_ = -1;
};

TEST_F(LineDriverTest, AnsweredCallCarriesEveryByteBothWays) {
  StartDriver();
  Line line(dir_);
  Caller caller(tcpPort_);
  Answer(line, caller);

  std::array<std::byte, 19> info{};
  ASSERT_EQ(line.GetDriverInfo(info), 19u);
  EXPECT_EQ(info[0], std::byte{19});
  EXPECT_EQ(info[1], std::byte{0});
  EXPECT_GE(static_cast<int>(info[2]), 5);
  EXPECT_EQ(info[18], std::byte{0x23});  // 38400

  std::string all, escaped;
  for (int i = 0; i < 256; ++i) {
    all.push_back(static_cast<char>(i));
    escaped.push_back(static_cast<char>(i));
    if (i == 255) escaped.push_back(static_cast<char>(255));
  }
  caller.Send(escaped);
  std::string got;
  const Deadline until = Deadline::After(3000);
  while (got.size() < all.size() && !until.Expired()) {
    if (line.PeekChar() != 0) got.push_back(static_cast<char>(line.ReadChar()));
    else line.Port()->WaitInput(until);
  }
  EXPECT_EQ(got, all);
  // The 256 bytes held a Ctrl-C and a Ctrl-K: the flag says so once (and
  // would abort the drain below if left).
  EXPECT_EQ(line.SetAbortKeys(true), 1);
  EXPECT_EQ(line.SetAbortKeys(true), 0);

  line.WriteBlock(std::as_bytes(std::span(all)));
  line.DrainOutput();
  EXPECT_FALSE(line.OutputAborted());
  EXPECT_TRUE(line.Port()->OutputEmpty());
  EXPECT_EQ(caller.Receive(escaped.size()), escaped);  // IAC doubled, nothing else changed

  // A Ctrl-C of its own: reported once, with the console diagnostic.
  std::string console;
  line.SetConsoleSink([&](std::string_view t) { console += t; });
  caller.Send("\x03");
  line.Port()->WaitInput(Deadline::After(3000));
  EXPECT_EQ(line.SetAbortKeys(true), 1);
  EXPECT_TRUE(line.OutputAborted());
  EXPECT_EQ(console, "\r\nAX = 1  DX = 0\r\n");
  EXPECT_EQ(line.SetAbortKeys(true), 0);
  EXPECT_FALSE(line.OutputAborted());
  EXPECT_EQ(line.PeekChar(), 0);  // the purge took the Ctrl-C with it

  // Hanging up: DTR low closes the caller's connection.
  line.SetDTR(false);
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_TRUE(caller.WaitClosed());
  line.CloseLine();
  EXPECT_EQ(StopDriver(), 0);
  const std::string log = ReadFile(dir_ / "lined.log");
  EXPECT_NE(log.find("connect from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("(DTR dropped)"), std::string::npos) << log;
}

TEST_F(LineDriverTest, CallerHangingUpDropsCarrierAndAutoAnswerWorks) {
  StartDriver();
  Line line(dir_);
  ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
  FossilPort& port = *line.Port();
  WriteAll(port, "ATS0=1\r");
  EXPECT_NE(ReadUntil(port, "\r\nOK\r\n").find("OK"), std::string::npos);
  Caller caller(tcpPort_);
  EXPECT_NE(ReadUntil(port, "CONNECT 38400").find("RING"), std::string::npos);
  EXPECT_TRUE(port.Carrier());

  // Output queued for a caller who then vanishes: the drain returns at once.
  caller.Close();
  const Deadline until = Deadline::After(3000);
  while (port.Carrier() && !until.Expired()) port.WaitDriver(until);
  EXPECT_EQ(line.CheckCarrier(), 0);
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_TRUE(line.OutputAborted());
  line.DrainOutput();
  EXPECT_EQ(line.PeekChar(), 0);

  // Back in command mode; the next caller is a new call.
  ASSERT_EQ(line.OpenLine(1, 38400), 0x1954);
  WriteAll(*line.Port(), "AT\r");
  EXPECT_NE(ReadUntil(*line.Port(), "OK").find("OK"), std::string::npos);
  WriteAll(*line.Port(), "ATX\r");  // known, ignored
  EXPECT_NE(ReadUntil(*line.Port(), "OK").find("OK"), std::string::npos);
  WriteAll(*line.Port(), "ATJ\r");
  EXPECT_NE(ReadUntil(*line.Port(), "ERROR").find("ERROR"), std::string::npos);
  WriteAll(*line.Port(), "ATA\r");  // nobody rings
  EXPECT_NE(ReadUntil(*line.Port(), "NO CARRIER").find("NO CARRIER"), std::string::npos);
}

TEST_F(LineDriverTest, SecondCallerHearsBusyAndFirstKeepsTheLine) {
  StartDriver();
  Line line(dir_);
  Caller first(tcpPort_);
  Answer(line, first);
  Caller second(tcpPort_);
  EXPECT_TRUE(second.WaitClosed());
  EXPECT_NE(second.Received().find("BUSY"), std::string::npos);
  // A second program is refused while the first holds the port.
  Line other(dir_);
  EXPECT_NE(other.OpenLine(1, 38400), 0x1954);
  EXPECT_NE(other.FailureText().find("in use"), std::string::npos) << other.FailureText();
  EXPECT_EQ(line.CheckCarrier(), 1);
  first.Send("x");
  line.Port()->WaitInput(Deadline::After(3000));
  EXPECT_EQ(line.PeekChar(), 'x' + 1);
}

TEST_F(LineDriverTest, CallSurvivesTheProgramLeavingAndTelnetDetailsAreKept) {
  StartDriver();
  Caller caller(tcpPort_);
  {
    Line hook(dir_);
    Answer(hook, caller);
    hook.CloseLine();  // the front end ends; DTR stays up
  }
  // The client's reports, including a subnegotiation split over two writes.
  caller.Send(Bytes({0xFF, 0xFB, 0x1F, 0xFF, 0xFA, 0x1F, 0x00, 0x64, 0x00}));
  caller.Send(Bytes({0x28, 0xFF, 0xF0, 0xFF, 0xFB, 0x18}));
  const std::string ttypeSend = Bytes({0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0});
  EXPECT_NE(caller.ReceiveUntil(ttypeSend).find(ttypeSend), std::string::npos);
  caller.Send(Bytes({0xFF, 0xFA, 0x18, 0x00}) + "ANSI" + Bytes({0xFF, 0xF0}) + "typed\r\n");

  Line board(dir_);
  ASSERT_EQ(board.OpenLine(1, 38400), 0x1954);
  EXPECT_EQ(board.CheckCarrier(), 1);
  EXPECT_EQ(ReadUntil(*board.Port(), "typed\r"), "typed\r");  // CR LF folded, input kept across programs
  const platform::LineCaller& who = board.Port()->Caller();
  EXPECT_EQ(who.columns, 100);
  EXPECT_EQ(who.rows, 40);
  EXPECT_EQ(who.terminalType, "ANSI");
  EXPECT_TRUE(who.local);
  EXPECT_TRUE(board.LocalCaller());
  EXPECT_EQ(who.address.rfind("127.0.0.1:", 0), 0u);
}

// The board decides at once whether a first caller may make an empty store
// his own, so the caller's details must be known the moment the open returns,
// with nothing read from the line yet. Every attach is a new chance for them
// to trail the answer to the attach.
TEST_F(LineDriverTest, CallerIsKnownAsSoonAsTheOpenReturns) {
  StartDriver();
  Caller caller(tcpPort_);
  {
    Line hook(dir_);
    Answer(hook, caller);
  }
  for (int attach = 0; attach < 200; ++attach) {
    SCOPED_TRACE(attach);
    Line board(dir_);
    ASSERT_EQ(board.OpenLine(1, 38400), 0x1954) << board.FailureText();
    ASSERT_TRUE(board.LocalCaller());
    ASSERT_EQ(board.Port()->Caller().address.rfind("127.0.0.1:", 0), 0u);
    ASSERT_EQ(board.CheckCarrier(), 1);
  }
  // On the wire: the answer to an attach ends with the hello, so nothing
  // about the call can still be on its way when the open returns.
  auto control = platform::ConnectUnix(dir_ / "lined1.sock");
  ASSERT_TRUE(control);
  auto pair = platform::StreamPair();
  ASSERT_TRUE(pair);
  const std::byte attach{platform::line_wire::kAttach};
  platform::SendMessage(control->Get(), std::span(&attach, 1), pair->second.Get());
  std::string types;
  const Deadline until = Deadline::After(3000);
  while (types.find(static_cast<char>(platform::line_wire::kHello)) == std::string::npos && !until.Expired()) {
    std::array<std::byte, 1024> message;
    if (!platform::WaitReadable(control->Get(), until)) continue;
    const auto r = platform::ReceiveMessage(control->Get(), message);
    if (r.closed) break;
    if (r.bytes > 0) types.push_back(static_cast<char>(message[0]));
  }
  // The caller, then the hello (this client reported no window or terminal type).
  const std::string callerThenHello{static_cast<char>(platform::line_wire::kCaller),
                                    static_cast<char>(platform::line_wire::kHello)};
  EXPECT_EQ(types, callerThenHello);
}

TEST_F(LineDriverTest, OutputWrittenJustBeforeClosingStillReachesTheCaller) {
  StartDriver();
  Caller caller(tcpPort_);
  Line hook(dir_);
  Answer(hook, caller);
  // The driver sees the close and the last output in the same turn.
  std::string last;
  for (int i = 0; last.size() < 3000; ++i) last += "line " + std::to_string(i) + "\r\n";
  ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid_, &status, WUNTRACED), pid_);
  ASSERT_TRUE(WIFSTOPPED(status));
  WriteAll(*hook.Port(), last);
  hook.CloseLine();
  ASSERT_EQ(::kill(pid_, SIGCONT), 0);
  EXPECT_EQ(caller.Receive(last.size()), last);
  // The call stays up for the next program.
  Line board(dir_);
  ASSERT_EQ(board.OpenLine(1, 38400), 0x1954) << board.FailureText();
  EXPECT_EQ(board.CheckCarrier(), 1);
}

TEST_F(LineDriverTest, DeadCallerNeverHangsTheBoardOrTheDriver) {
  StartDriver();
  Line line(dir_);
  Caller caller(tcpPort_);
  Answer(line, caller);
  line.SetStallLimit(300);
  // The caller reads nothing: the write gives up instead of blocking.
  const std::string block(8 << 20, 'x');
  line.WriteBlock(std::as_bytes(std::span(block)));
  EXPECT_TRUE(line.OutputAborted());
  line.SetOutputAborted(false);
  line.DrainOutput();
  EXPECT_TRUE(line.OutputAborted());
  // A flood of broken telnet from another caller cannot disturb the driver.
  Caller flood(tcpPort_);
  flood.Send(std::string(100000, '\xFF') + "\xFF\xFA" + std::string(5000, 'z'));
  flood.Close();
  line.Purge();
  line.SetOutputAborted(false);
  caller.Send("still here");
  EXPECT_EQ(ReadUntil(*line.Port(), "here"), "still here");
}

TEST_F(LineDriverTest, OpenFailsWithoutDriverAndWorksAgainAfterRestart) {
  Line line(dir_);
  EXPECT_NE(line.OpenLine(1, 38400), 0x1954);
  EXPECT_EQ(line.ComPort(), Line::kNoLine);
  StartDriver();
  ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
  EXPECT_EQ(line.ComPort(), 0);
  const std::string pid = ReadFile(dir_ / "lined.pid");
  EXPECT_EQ(std::stol(pid), static_cast<long>(pid_));
  line.CloseLine();
  EXPECT_EQ(StopDriver(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "lined.pid"));
  EXPECT_FALSE(fs::exists(dir_ / "lined1.sock"));
  EXPECT_NE(line.OpenLine(1, 38400), 0x1954);
  StartDriver();
  ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
  Caller caller(tcpPort_);
  EXPECT_NE(ReadUntil(*line.Port(), "RING").find("RING"), std::string::npos);
}

TEST_F(LineDriverTest, ProgramSeesCarrierLossWhenTheDriverStops) {
  StartDriver();
  Line line(dir_);
  Caller caller(tcpPort_);
  Answer(line, caller);
  EXPECT_EQ(StopDriver(), 0);
  EXPECT_TRUE(caller.WaitClosed());
  line.Port()->WaitDriver(Deadline::After(3000));
  EXPECT_EQ(line.CheckCarrier(), 0);
  line.DrainOutput();
  line.WriteBlock(std::as_bytes(std::span(std::string_view("nobody"))));
}

// A scratch store thrown away with its driver still running: the driver ends
// by itself and hangs up, rather than holding the port for nobody.
TEST_F(LineDriverTest, DriverEndsWhenItsSystemDirectoryIsDeleted) {
  StartDriver();
  Caller caller(tcpPort_);
  {
    Line hook(dir_);
    Answer(hook, caller);
  }
  fs::remove_all(dir_);
  int status = 0;
  pid_t ended = 0;
  const Deadline until = Deadline::After(10000);
  while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && !until.Expired()) platform::Delay(20);
  ASSERT_EQ(ended, pid_) << "the driver still runs";
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(caller.WaitClosed());
}

TEST_F(LineDriverTest, SerialPortOnAPseudoTerminal) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  platform::Descriptor masterFd(master), slaveFd(slave);
  WriteConfig(std::string("port2.kind = serial\nport2.device = ") + name + "\nport2.speed = 2400\n");
  StartDriver();
  Line line(dir_);
  ASSERT_EQ(line.OpenLine(2, 9600), 0x1954) << line.FailureText();
  EXPECT_EQ(line.ComPort(), 1);
  EXPECT_EQ(line.CheckCarrier(), 1);  // a pty has no modem lines: carrier is on

  WriteAll(*line.Port(), "ATZ\r");
  std::string got;
  const Deadline until = Deadline::After(3000);
  while (got.size() < 4 && !until.Expired()) {
    if (!platform::WaitReadable(master, until)) continue;
    char b[64];
    const ssize_t n = ::read(master, b, sizeof b);
    if (n > 0) got.append(b, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, "ATZ\r");
  ASSERT_EQ(::write(master, "OK\r", 3), 3);
  EXPECT_EQ(ReadUntil(*line.Port(), "OK\r"), "OK\r");

  // The speed reaches the device (after the bytes above, so it has been applied).
  termios tio{};
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  line.SetSpeed(57600);  // not in the table: unchanged
  line.SetSpeed(1200);
  WriteAll(*line.Port(), "x");
  line.FlushOutput();
  EXPECT_FALSE(line.CarrierLost());
  ASSERT_EQ(::tcgetattr(slave, &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B1200));
}

// A modem on the master side of a pseudo-terminal, played by the test.
class PtyModem {
 public:
  explicit PtyModem(int master) : master_(master) {}
  // Reads what the driver wrote until `text` (consumed with all before it).
  bool Await(std::string_view text) {
    const Deadline until = Deadline::After(3000);
    for (;;) {
      if (const auto at = seen_.find(text); at != std::string::npos) {
        seen_.erase(0, at + text.size());
        return true;
      }
      if (until.Expired()) return false;
      if (!platform::WaitReadable(master_, until)) continue;
      char b[256];
      const ssize_t n = ::read(master_, b, sizeof b);
      if (n > 0) seen_.append(b, static_cast<std::size_t>(n));
    }
  }
  void Say(std::string_view text) {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

 private:
  int master_;
  std::string seen_;
};

// A process that keeps another port's caller typing as fast as it can, so the
// driver's turns are long and every request lands in the middle of one.
class Flooder {
 public:
  explicit Flooder(std::uint16_t port) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    auto s = platform::ConnectTcp("127.0.0.1", port);
    if (!s) ::_exit(1);
    const int fd = s->Get();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    static char junk[65536];
    std::memset(junk, 'x', sizeof junk);
    while (::send(fd, junk, sizeof junk, MSG_NOSIGNAL) > 0) {
    }
    ::_exit(0);
  }
  ~Flooder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

TEST_F(LineDriverTest, PurgedInputNeverTakesTheReplyToALaterCommand) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  platform::Descriptor masterFd(master), slaveFd(slave);
  // The busy port comes first in the driver's turn, the modem's port after it.
  WriteConfig("port1.kind = telnet\nport1.listen = 127.0.0.1:" + std::to_string(tcpPort_) +
              "\nport1.ring_timeout = 0\nport2.kind = serial\nport2.device = " + name + "\n");
  StartDriver();
  Line line(dir_);
  ASSERT_EQ(line.OpenLine(2, 38400), 0x1954) << line.FailureText();
  FossilPort& port = *line.Port();
  PtyModem modem(master);
  Flooder flooder(tcpPort_);

  // A front end's every modem command: purge, command, reply. The modem
  // answers at once, well within the driver's next turn.
  for (int round = 0; round < 300; ++round) {
    port.PurgeOutput();
    port.PurgeInput();
    WriteAll(port, "ATZ\r");
    ASSERT_TRUE(modem.Await("ATZ\r")) << "round " << round;
    modem.Say("\r\nOK\r\n");
    ASSERT_EQ(ReadUntil(port, "OK\r\n"), "\r\nOK\r\n") << "round " << round;
  }
}

TEST(StdioLineTest, OwnDescriptorsAreTheLineUntilEndOfInput) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  platform::Descriptor ours(fds[0]), theirs(fds[1]);
  {
    auto port = FossilPort::InitialiseStdio(ours.Get(), ours.Get());
    ASSERT_TRUE(port.has_value());
    EXPECT_TRUE(port->Carrier());
    port->AbortCheck(true);
    ASSERT_EQ(::write(theirs.Get(), "hi\x0b", 3), 3);
    EXPECT_EQ(ReadUntil(*port, "\x0b"), "hi\x0b");
    EXPECT_TRUE(port->AbortCheck(true));  // Ctrl-K counts as well
    WriteAll(*port, "yes");
    EXPECT_TRUE(port->OutputEmpty());
    char b[8] = {};
    ASSERT_EQ(::read(theirs.Get(), b, sizeof b), 3);
    EXPECT_EQ(std::string(b, 3), "yes");
    ::shutdown(theirs.Get(), SHUT_WR);
    port->WaitInput(Deadline::After(3000));
    EXPECT_FALSE(port->Carrier());
  }
  // The descriptor's blocking mode is back as it was.
  EXPECT_EQ(::fcntl(ours.Get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(ConsoleLineTest, PortZeroDoesNothingAndSucceeds) {
  Line line(fs::temp_directory_path() / "no_such_board_dir");
  EXPECT_EQ(line.OpenLine(0, 38400), 0x1954);
  EXPECT_EQ(line.ComPort(), Line::kNoLine);
  EXPECT_EQ(line.CheckCarrier(), 1);
  EXPECT_EQ(line.PeekChar(), 0);
  line.WriteBlock(std::as_bytes(std::span(std::string_view("never sent"))));
  line.DrainOutput();
  line.SetDTR(false);
  EXPECT_FALSE(line.CarrierLost());
  line.SetOutputAborted(true);
  EXPECT_EQ(line.SetAbortKeys(true), 1);  // no line: reports and clears the old abort
  EXPECT_FALSE(line.OutputAborted());
  std::array<std::byte, 19> info{};
  EXPECT_EQ(line.GetDriverInfo(info), 0u);
}

TEST(LineConfigTest, DefaultFileAndBadLines) {
  const fs::path dir = fs::temp_directory_path() / ("line_config_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(platform::WriteDefaultLineConfig(dir));
  const auto config = platform::ReadLineConfig(dir);
  EXPECT_TRUE(config.problems.empty());
  ASSERT_EQ(config.ports.count(1), 1u);
  EXPECT_EQ(config.ports.at(1).kind, platform::LineKind::kTelnet);
  EXPECT_EQ(config.ports.at(1).listenHost, "127.0.0.1");
  EXPECT_EQ(config.ports.at(1).listenPort, 2323);
  fs::remove_all(dir);

  const auto parsed = platform::ParseLineConfig(
      "port3.kind = stdio\nport4.listen = [::1]:23\nport4.busy_text = a\\r\\nb\nport0.kind = telnet\n"
      "port5.kind = modem\nnonsense\nport6.speed = fast\n");
  EXPECT_EQ(parsed.ports.at(3).kind, platform::LineKind::kStdio);
  EXPECT_EQ(parsed.ports.at(4).listenHost, "::1");
  EXPECT_EQ(parsed.ports.at(4).listenPort, 23);
  EXPECT_EQ(parsed.ports.at(4).busyText, "a\r\nb");
  ASSERT_EQ(parsed.problems.size(), 4u);
  EXPECT_EQ(parsed.problems[0].rfind("lined.cfg:4:", 0), 0u);
}

TEST(LineConfigTest, SshPortKeys) {
  const auto parsed = platform::ParseLineConfig(
      "port2.kind = ssh\nport2.listen = 0.0.0.0:2222\nport2.host_key = keys/board\nport2.ssh_user = bbs\n"
      "port3.kind = ssh\nport3.host_key =\n");
  const platform::LinePortConfig& ssh = parsed.ports.at(2);
  EXPECT_EQ(ssh.kind, platform::LineKind::kSsh);
  EXPECT_EQ(ssh.listenHost, "0.0.0.0");
  EXPECT_EQ(ssh.listenPort, 2222);
  EXPECT_EQ(ssh.hostKey, "keys/board");
  EXPECT_EQ(ssh.sshUser, "bbs");
  // Without the keys: the key beside the store, any user name.
  EXPECT_EQ(parsed.ports.at(3).hostKey, "ssh_host_ed25519_key");
  EXPECT_EQ(parsed.ports.at(3).sshUser, "");
  ASSERT_EQ(parsed.problems.size(), 1u);  // an empty host_key names no file
  EXPECT_EQ(parsed.problems[0].rfind("lined.cfg:6:", 0), 0u);
}

TEST(SpeedCodeTest, TableAndUnknownSpeeds) {
  struct Case {
    std::uint32_t speed;
    int code;  // -1: not in the table
  };
  for (const Case c : {Case{300, 0x43}, {1200, 0x83}, {9600, 0xE3}, {19200, 0x03}, {38400, 0x23}, {57600, -1},
                       {0, -1}}) {
    SCOPED_TRACE(c.speed);
    const auto code = platform::SpeedCodeOf(c.speed);
    EXPECT_EQ(code ? int{*code} : -1, c.code);
    if (code) {
      EXPECT_EQ(platform::SpeedOfCode(*code), c.speed);
    }
  }
}

}  // namespace
