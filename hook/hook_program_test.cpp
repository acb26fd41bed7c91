// The front end against the real line driver: its telnet port's virtual
// modem with a TCP caller, and its serial kind on a pseudo-terminal whose far
// end a scripted modem (a small Python child) answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "common/charset_tables.h"
#include "hook/call_front_end.h"
#include "hook/hook_config_writer.h"
#include "platform/console/cp437_literal.h"
#include "platform/line/driver_process.h"
#include "platform/line/line.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace {

using namespace platform::cp437_literals;

namespace fs = std::filesystem;
using platform::Deadline;

// Ends in a slash, so a program's name can be appended directly. BBS_BINARY_DIR is a macro that
// must be defined when this is compiled.
const std::string kBin = std::string(BBS_BINARY_DIR) + "/bin/";

// Gives the file's bytes unchanged, and an empty string when it cannot be opened, so a missing
// file shows up as a failed comparison in the test rather than as an exception.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh directory, removed however the test ends. Declared before the
// driver serving it, so the driver is stopped while its pid file still says
// which process to stop.
class ScratchDir {
 public:
  // The random suffix keeps runs at the same time out of each other's directories. canonical needs
  // an existing path, so it comes after the creation.
  explicit ScratchDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path_ = fs::canonical(dir);
  }
  // Takes the error_code overload because an exception leaving a destructor would end the test
  // program.
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the first object still uses it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The line driver of one directory, stopped however the test ends.
class Driver {
 public:
  // Exit code 0 of "lined" counts as started, and the pid is read from lined.pid only then. The
  // parameter has been moved from by this point, so the body must use dir_.
  explicit Driver(fs::path dir) : dir_(std::move(dir)) {
    started_ = platform::RunProgram({kBin + "lined", {"-d", dir_.string()}}) == 0;
    if (started_) pid_ = platform::RunningDriverPid(dir_ / "lined.pid").value_or(0);
  }
  // Without a successful start there is nothing to stop, and an attempt would only add noise to
  // the failure already reported.
  ~Driver() {
    if (!started_) return;
    // Should the directory be gone after all, the pid taken at start still
    // reaches the driver.
    if (platform::RunProgram({kBin + "lined", {"--stop", "-d", dir_.string()}}) != 0) platform::AskToEnd(pid_);
  }
  // Two copies would both try to stop the same driver.
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  bool Started() const { return started_; }

 private:
  fs::path dir_;
  bool started_ = false;
  long pid_ = 0;
};

// Runs the program in `dir` as the operator's script would: the current
// directory is the system directory.
int RunHookProgram(const fs::path& dir, const std::string& argument) {
  // The current directory belongs to the whole process and the child inherits it, so it is saved
  // here and put back once the child has ended, before the scratch directory is removed.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  ::setenv("KVIX_CONSOLE", "headless", 1);
  const int code = platform::RunProgram({kBin + "hook", {argument}});
  fs::current_path(before);
  return code;
}

// Collects bytes until the text has arrived, the caller is disconnected or 5 seconds are over. It
// returns what it has in all three cases, so the test must search the result itself. Text received
// earlier can be passed in to be searched along with the new.
std::string Receive(platform::Descriptor& socket, std::string_view until, std::string got = {}) {
  const Deadline deadline = Deadline::After(5000);
  while (got.find(until) == std::string::npos && !deadline.Expired()) {
    // A wait that ends without data goes back to the loop's condition, where the deadline is
    // tested.
    if (!platform::WaitReadable(socket.Get(), deadline)) continue;
    std::array<std::byte, 4096> buffer;
    const auto r = platform::ReadSome(socket.Get(), buffer);
    // The bytes are kept before the closed flag is looked at, so data that came with the end of
    // the connection is not lost.
    got.append(reinterpret_cast<const char*>(buffer.data()), r.bytes);
    if (r.closed) break;
  }
  return got;
}

// Plays one call from end to end: the caller connects to the driver, the hook program answers,
// sends the banner and exits, and then the line is opened again as the board would do it.
TEST(HookProgramTest, AnswersATelnetCallerAndHandsTheLineOn) {
  const ScratchDir scratch("hook_program_telnet");
  const fs::path& dir = scratch.Path();
  std::uint16_t tcpPort = 0;
  // Port 0 lets the system choose a free port. The probe is closed at the end of this if, which
  // frees the number for the driver; should listening fail, the port stays 0 and the assertion
  // stops the test.
  if (auto probe = platform::ListenTcp("127.0.0.1", 0, nullptr)) tcpPort = platform::LocalPort(probe->Get());
  ASSERT_NE(tcpPort, 0);
  std::ofstream(dir / "lined.cfg") << "port1.kind = telnet\nport1.listen = 127.0.0.1:" << tcpPort
                                   << "\nport1.ring_interval = 1\n";
  ASSERT_TRUE(hook::WriteDefaultHookConfig(dir));
  // The setting has a backslash and "Banner.txt", while the file below is txt/BANNER.TXT. The
  // banner arrives only if the path is found despite the separator and the case.
  std::ofstream(dir / "HOOK.CFG", std::ios::app) << "Banner=TXT\\Banner.txt\n";
  fs::create_directories(dir / "txt");
  std::ofstream(dir / "txt" / "BANNER.TXT", std::ios::binary) << "Välkommen\r\n"_cp437;
  ASSERT_TRUE(common::WriteDefaultOutTabFile(dir / "outtab.dat"));

  Driver driver(dir);
  ASSERT_TRUE(driver.Started());
  // The caller has to be there before the hook runs, because the next call blocks this thread
  // until the hook exits and nobody could connect meanwhile.
  auto caller = platform::ConnectTcp("127.0.0.1", tcpPort);
  ASSERT_TRUE(caller.has_value());

  // The exit code goes with the connect speed: 21 for 38400 here, 12 for 14400 and 2 for a CONNECT
  // without a number in the serial cases.
  EXPECT_EQ(RunHookProgram(dir, "1zcJ"), 21);
  EXPECT_EQ(ReadFile(dir / "DADOZ.BAT"), "EXEBBS 38400 1 1954");
  // The banner passes through the output table: its second letter is 84h in code page 437 and
  // reaches the caller as "{".
  EXPECT_NE(Receive(*caller, "V{lkommen\r\n").find("V{lkommen\r\n"), std::string::npos);

  // The board, started next, finds the caller still there.
  platform::Line line(dir);
  // Opened after the hook has exited. The expected value has the same digits, in hex, as the last
  // word of DADOZ.BAT.
  ASSERT_EQ(line.OpenLine(1, 38400), 0x1954) << line.FailureText();
  EXPECT_EQ(line.CheckCarrier(), 1);
  // Written straight to the line and not through the output table, so the caller must get the code
  // page 437 bytes unchanged, unlike the banner.
  const std::string_view hello = "Hej från kortet\r\n"_cp437;
  line.WriteBlock(std::as_bytes(std::span(hello)));
  line.DrainOutput();
  EXPECT_NE(Receive(*caller, hello).find(hello), std::string::npos);
}

// The settings are the valid default ones, so the exit code 1 comes from the absent driver and not
// from the configuration. No DADOZ.BAT may be left, since a script would take it for a call.
TEST(HookProgramTest, MissingDriverEndsWithCodeOne) {
  const ScratchDir scratch("hook_program_nodriver");
  const fs::path& dir = scratch.Path();
  ASSERT_TRUE(hook::WriteDefaultHookConfig(dir));
  EXPECT_EQ(RunHookProgram(dir, "1zcJ"), 1);
  EXPECT_FALSE(fs::exists(dir / "DADOZ.BAT"));
}

// The modem on the far end of a pseudo-terminal: waits for each expected
// text, answers, and keeps everything it received in modem.log.
constexpr const char* kModemScript = R"(
import json, os, pty, select, sys, time, tty
d = sys.argv[1]
steps = json.load(open(os.path.join(d, 'steps.json')))
m, s = pty.openpty()
tty.setraw(s)
open(os.path.join(d, 'pty.tmp'), 'w').write(os.ttyname(s))
os.rename(os.path.join(d, 'pty.tmp'), os.path.join(d, 'pty_name'))
stop = os.path.join(d, 'stop')
buf = b''
end = time.time() + 20
def pump(t):
    global buf
    if select.select([m], [], [], t)[0]:
        try:
            buf += os.read(m, 4096)
        except OSError:
            time.sleep(t)
consumed = 0
for expect, reply in steps:
    e = expect.encode('latin-1')
    while buf.find(e, consumed) < 0 and time.time() < end and not os.path.exists(stop):
        pump(0.02)
    at = buf.find(e, consumed)
    if at < 0:
        break
    consumed = at + len(e)
    os.write(m, reply.encode('latin-1'))
while not os.path.exists(stop) and time.time() < end:
    pump(0.02)
pump(0)
open(os.path.join(d, 'modem.log'), 'wb').write(buf)
)";

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", c);
    out += hex;
  }
  return out + "\"";
}

// One scripted modem and what the front end must make of it.
struct SerialCase {
  std::string name;
  // Pairs of expected text and reply, taken in order. The search goes on after the previous match,
  // so a repeated "ATZ" needs a new command. An empty expected text matches at once, which is how
  // RING comes unasked; an empty reply is a modem that stays silent.
  std::vector<std::pair<std::string, std::string>> steps;
  hook::StartMode mode;
  int exitCode;
  std::string dadoz;        // empty: none written
  // How often "Initializing modem" must show on the screen; 0 for the pick-up mode, which sends no
  // init string.
  std::size_t initAttempts;
  std::vector<std::string> shown;
};

// GoogleTest finds this by argument-dependent lookup; without it, it would print a case as raw
// bytes.
void PrintTo(const SerialCase& c, std::ostream* os) { *os << c.name; }

class HookSerialTest : public ::testing::TestWithParam<SerialCase> {};

// Starts the modem script, waits for its terminal, points the driver at it and runs the front end
// in this process, so that its screen can be read afterwards. The modem's log is compared last,
// once the script has ended.
TEST_P(HookSerialTest, ScriptedModemOnAPseudoTerminal) {
  const SerialCase& c = GetParam();
  const auto python = platform::FindProgram("python3");
  // Skips before a directory, thread or driver exists.
  if (!python) GTEST_SKIP() << "python3 is needed to play the modem";
  const ScratchDir scratch("hook_serial_" + c.name);
  const fs::path& dir = scratch.Path();
  {
    std::ofstream steps(dir / "steps.json");
    steps << "[";
    for (std::size_t i = 0; i < c.steps.size(); ++i)
      steps << (i ? "," : "") << "[" << JsonString(c.steps[i].first) << "," << JsonString(c.steps[i].second) << "]";
    steps << "]";
  }
  std::ofstream(dir / "modem.py") << kModemScript;
  // RunProgram blocks until the script ends, so it needs its own thread. The lambda refers to
  // local variables, which is sound only because the thread is joined before they go.
  std::thread modem([&] { platform::RunProgram({python->string(), {(dir / "modem.py").string(), dir.string()}}); });
  // A failed ASSERT leaves the test at once, and destroying a thread that is still joinable would
  // terminate the program. Creating the stop file first makes the script end soon instead of
  // running out its 20 seconds.
  struct Joiner {
    std::thread& t;
    fs::path stop;
    ~Joiner() {
      std::ofstream{stop};
      // On the normal path the test has joined the thread already, and a second join would throw.
      if (t.joinable()) t.join();
    }
  } joiner{modem, dir / "stop"};

  // The script writes the name to pty.tmp and renames it, so once pty_name exists its content is
  // complete.
  const Deadline ready = Deadline::After(5000);
  while (!fs::exists(dir / "pty_name") && !ready.Expired()) platform::Delay(10);
  ASSERT_TRUE(fs::exists(dir / "pty_name"));
  std::ofstream(dir / "lined.cfg") << "port1.kind = serial\nport1.device = " << ReadFile(dir / "pty_name")
                                   << "\nport1.speed = 38400\n";
  std::ofstream(dir / "HOOK.CFG") << "Port=1\nBaudrate=38400\nModemInit=ATZ^M\nOK=OK\nRING=RING\n"
                                     "AnswerStr=ATA^M\nCONNECT=CONNECT\nNO CARRIER=NO CARRIER\nERROR=ERROR\n"
                                     "Banner=banner.txt\n";
  std::ofstream(dir / "banner.txt", std::ios::binary) << "Hejö!"_cp437;
  ASSERT_TRUE(common::WriteDefaultOutTabFile(dir / "OUTTAB.DAT"));
  Driver driver(dir);
  ASSERT_TRUE(driver.Started());

  platform::Console console({.headless = true});
  hook::HookConsole hookConsole(console);
  hook::FrontEndSetup setup;
  setup.dir = dir;
  setup.mode = c.mode;
  // Apart from ringGraceMs these waits are kept short against the script's 20 seconds; with long
  // ones the modem could be gone before the call is through.
  setup.timings = {.attemptMs = 1000, .responseIdleMs = 1000, .dtrLowMs = 50, .dtrSettleMs = 50,
                   .ringAnswerMs = 10, .tildeMs = 10, .ringGraceMs = 120000, .connectSettleMs = 50,
                   .drainStallMs = 3000};
  EXPECT_EQ(hook::RunHook(setup, hookConsole), c.exitCode);

  // Copies the screen row by row as code page 437 bytes, hence "\xFE" in an expected text. A text
  // that wrapped across two rows would not be found, nor one that had scrolled off.
  std::string screen;
  for (int row = 0; row < console.rows(); ++row) {
    for (int column = 0; column < console.screen().columns(); ++column)
      screen.push_back(static_cast<char>(console.screen().At(column, row).ch));
    screen.push_back('\n');
  }
  std::size_t attempts = 0;
  for (auto at = screen.find("Initializing modem"); at != std::string::npos;
       at = screen.find("Initializing modem", at + 1))
    ++attempts;
  // Replies cross two processes and the driver here, so a loaded machine may
  // need one attempt more; the exact count is pinned by the in-process runs.
  EXPECT_GE(attempts, c.initAttempts) << screen;
  EXPECT_LE(attempts, c.initAttempts + 1) << screen;
  for (const auto& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  if (c.dadoz.empty()) {
    EXPECT_FALSE(fs::exists(dir / "DADOZ.BAT"));
  } else {
    EXPECT_EQ(ReadFile(dir / "DADOZ.BAT"), c.dadoz);
  }

  // The script writes modem.log as its last act, so it must be told to stop and be joined before
  // the log is read.
  std::ofstream(dir / "stop");
  modem.join();
  const std::string log = ReadFile(dir / "modem.log");
  // The banner follows an answered call, so it is looked for only where DADOZ.BAT is expected.
  if (!c.dadoz.empty()) {
    EXPECT_NE(log.find("Hej\x7c!"), std::string::npos) << ::testing::PrintToString(log);  // 94h through outtab
  }
}

// Responses come framed by line ends on both sides, as a modem in verbose mode sends them.
const std::string kOk = "\r\nOK\r\n";
const std::string kRing = "\r\nRING\r\n";

// In SlowModem the third ATZ gets the OK, hence 3 attempts, and of "CONNECT 14400/ARQ/V42BIS" only
// the digits before the slash count as speed. The case names become part of the test names and of
// the scratch directory's name, so they must stay plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modems, HookSerialTest,
    ::testing::Values(
        // Silent, then ERROR, then OK after the line was dropped and raised.
        SerialCase{"SlowModem",
                   {{"ATZ\r", ""}, {"ATZ\r", "\r\nERROR\r\n"}, {"ATZ\r", kOk}, {"", kRing},
                    {"ATA\r", "\r\nCONNECT 14400/ARQ/V42BIS\r\n"}},
                   hook::StartMode::kBoard, 12, "EXEBBS 14400 1 1954", 3,
                   {"Error initializing modem", "! Incoming call at 14400bps"}},
        // A caller who hangs up before the answer is only a NO CARRIER; the next call counts.
        SerialCase{"NoCarrierThenPlainConnect",
                   {{"ATZ\r", kOk}, {"", kRing}, {"ATA\r", "\r\nNO CARRIER\r\n"}, {"", kRing},
                    {"ATA\r", "\r\nCONNECT\r\n"}},
                   hook::StartMode::kBoard, 2, "EXEBBS 0 1 1954", 1, {"! Incoming call at 0bps"}},
        SerialCase{"PickUpNoCarrier", {{"ATA\r", "\r\nNO CARRIER\r\n"}}, hook::StartMode::kPickUp, 1, "", 0,
                   {"\xFE Boink"}}),
    [](const auto& row) { return row.param.name; });

}  // namespace
