// A whole front end run in process against a scripted modem: the modem is a
// thread on the far end of a stream socket that carries the line.
#include "hook/call_front_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/charset_tables.h"
#include "platform/console/bios_keys.h"
#include "platform/console/cp437_literal.h"
#include "platform/line/socket.h"
#include "platform/time/wait.h"

namespace {

using namespace platform::cp437_literals;

namespace fs = std::filesystem;
using platform::Deadline;

// One exchange: wait until `expect` has arrived (empty: at once), then reply.
struct ModemStep {
  // Only bytes after the previous step's match count. Two steps that both expect "ATZ\r" therefore
  // need the command sent twice.
  std::string expect;
  std::string reply;
};

// Plays a modem on its end of the line until told to stop; keeps every
// byte it received.
class ScriptedModem {
 public:
  // The thread starts inside the initialiser list and may run Play before the constructor body is
  // entered. This works because thread_ is the last member declared, so the descriptor, the steps,
  // the flag and the buffer already exist.
  ScriptedModem(platform::Descriptor end, std::vector<ModemStep> steps)
      : end_(std::move(end)), steps_(std::move(steps)), thread_([this] { Play(); }) {}
  ~ScriptedModem() { Stop(); }
  // Can be called again, as the destructor does after the test's own call: the second time the
  // thread is no longer joinable. The join is also what makes the plain string received_ readable
  // from the test's thread.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Only after Stop.
  const std::string& Received() const { return received_; }

 private:
  // Works through the steps in order with `consumed` as a cursor into everything received so far,
  // then keeps listening until stopped. With "ATZ\r" as the first five bytes, the cursor moves to
  // 5 and the next search starts there. An empty `expect` is found at the cursor itself, so its
  // reply goes out without waiting for input.
  void Play() {
    std::size_t consumed = 0;
    for (const ModemStep& step : steps_) {
      // Each step gets its own five seconds, so a slow earlier step takes nothing from a later
      // one.
      const Deadline until = Deadline::After(5000);
      std::size_t at;
      // The search comes before the pump, so text that arrived together with an earlier match is
      // found without reading again. The 20 ms slices bound how long a stop request goes
      // unnoticed.
      while ((at = received_.find(step.expect, consumed)) == std::string::npos && !stop_ && !until.Expired())
        Pump(Deadline::After(20));
      // A step that ran out of time or was stopped ends the thread: its reply and all later steps
      // are dropped, and nothing more is recorded.
      if (at == std::string::npos) return;
      consumed = at + step.expect.size();
      platform::WriteSome(end_.Get(), std::as_bytes(std::span(step.reply)));
    }
    while (!stop_) Pump(Deadline::After(20));
    // The front end may write its last command just before it returns, as with the busy command
    // after ESC. One more read with no waiting time collects what is already in the socket before
    // the test looks at it.
    Pump(Deadline::After(0));
  }
  // Appends at most one buffer of input, and returns with nothing added when the deadline passes
  // first. Callers loop, so a command split over several reads is joined in received_.
  void Pump(const Deadline& until) {
    if (!platform::WaitReadable(end_.Get(), until)) return;
    std::array<std::byte, 4096> buffer;
    const auto r = platform::ReadSome(end_.Get(), buffer);
    received_.append(reinterpret_cast<const char*>(buffer.data()), r.bytes);
  }

  platform::Descriptor end_;
  std::vector<ModemStep> steps_;
  // Written by the test's thread and read by the modem's, hence atomic.
  std::atomic<bool> stop_{false};
  // Belongs to the modem's thread until Stop has joined it; there is no lock.
  std::string received_;
  std::thread thread_;
};

// Turns the screen cells into one string with a line feed after each row, so an expected text may
// span rows, as the two title lines do.
std::string ScreenText(const platform::Console& console) {
  std::string text;
  for (int row = 0; row < console.rows(); ++row) {
    std::string line;
    for (int column = 0; column < console.screen().columns(); ++column)
      line.push_back(static_cast<char>(console.screen().At(column, row).ch));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
    // and just its line feed remains.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Binary mode keeps each byte as written, so a stray line end in "DADOZ.BAT" would fail the
// comparison. A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kBaseConfig =
    "Port=1\nBaudrate=38400\nModemInit=ATZ^M\nOK=OK\nRING=RING\nAnswerStr=ATA^M\n"
    "CONNECT=CONNECT\nNO CARRIER=NO CARRIER\nERROR=ERROR\n";
const std::string kOk = "\r\nOK\r\n";
const std::string kRing = "\r\nRING\r\n";

struct Case {
  std::string name;
  std::string extraConfig = {};  // appended: later lines override earlier ones
  std::vector<ModemStep> steps = {};
  hook::StartMode mode = hook::StartMode::kBoard;
  std::vector<std::uint16_t> keys = {};
  int exitCode = 0;
  std::vector<std::string> shown = {};     // on the console
  std::vector<std::string> notShown = {};
  std::string dadoz = {};                  // empty: no file
  std::vector<std::string> modemGot = {};  // sent to the modem
  std::vector<std::string> modemNotGot = {};
  std::size_t initAttempts = 0;            // 0: not checked
  bool noConfig = false;
  bool noDriver = false;
  // Long enough for a loaded machine to answer; short where no answer comes.
  std::uint32_t attemptMs = 1000;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FrontEndRun : public ::testing::TestWithParam<Case> {};

TEST_P(FrontEndRun, EndsWithTheCodeForWhatHappened) {
  const Case& c = GetParam();
  // The random suffix keeps test processes running at the same time out of each other's
  // directories.
  const fs::path dir =
      fs::temp_directory_path() / ("hook_run_" + c.name + "_" + std::to_string(std::random_device{}()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the run reads it. The lower-case name also exercises the lookup that ignores case.
  if (!c.noConfig) std::ofstream(dir / "hook.cfg") << kBaseConfig << c.extraConfig;
  ASSERT_TRUE(common::WriteDefaultOutTabFile(dir / "outtab.dat"));
  std::ofstream(dir / "welcome.txt", std::ios::binary) << "Hejä\r\n\x1a"_cp437 << "after the end";

  auto pair = platform::StreamPair();
  ASSERT_TRUE(pair.has_value());
  // The port is given just the raw handle, so this owner has to outlive the run.
  platform::Descriptor hookEnd = std::move(pair->first);
  ScriptedModem modem(std::move(pair->second), c.steps);

  platform::Console console({.headless = true});
  hook::HookConsole hookConsole(console);
  // All keys are waiting before the run starts. In the locked console case ESC, Ctrl-C and Alt-X
  // stand ahead of F1, so exit code 2 shows that those three were passed over.
  for (std::uint16_t key : c.keys) hookConsole.QueueKey(key);
  hook::FrontEndSetup setup;
  setup.dir = dir;
  setup.mode = c.mode;
  // Four silent attempts at 300 ms take 1.2 s where the default 6000 ms would take 24 s. The RING
  // grace keeps its full two minutes, so no re-initialisation cuts in between a RING and its
  // CONNECT.
  setup.timings = {.attemptMs = c.attemptMs, .responseIdleMs = 1000, .dtrLowMs = 20, .dtrSettleMs = 20,
                   .ringAnswerMs = 10, .tildeMs = 10, .ringGraceMs = 120000, .connectSettleMs = 10,
                   .drainStallMs = 2000};
  setup.openPort = [&](int port) -> std::optional<platform::FossilPort> {
    EXPECT_EQ(port, 1);
    if (c.noDriver) return std::nullopt;
    return platform::FossilPort::InitialiseStdio(hookEnd.Get(), hookEnd.Get());
  };
  const int code = hook::RunHook(setup, hookConsole);
  // Has to come before the checks below, which read the modem's buffer.
  modem.Stop();

  const std::string screen = ScreenText(console);
  EXPECT_EQ(code, c.exitCode) << screen;
  EXPECT_NE(screen.find("HOOK version 1.20 (Jun 08 1996)\nF1  - Local login\n"), std::string::npos) << screen;
  for (const auto& text : c.shown) EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  for (const auto& text : c.notShown) EXPECT_EQ(screen.find(text), std::string::npos) << text << "\n" << screen;
  if (c.initAttempts != 0) {
    // Counts on the final screen, so lines that had scrolled off would be missing from the total.
    EXPECT_EQ(Count(screen, "\xFE Initializing modem"), c.initAttempts) << screen;
  }
  if (c.dadoz.empty()) {
    EXPECT_FALSE(fs::exists(dir / "DADOZ.BAT"));
  } else {
    EXPECT_EQ(ReadFile(dir / "DADOZ.BAT"), c.dadoz);
  }
  for (const auto& text : c.modemGot) EXPECT_NE(modem.Received().find(text), std::string::npos) << text;
  for (const auto& text : c.modemNotGot) EXPECT_EQ(modem.Received().find(text), std::string::npos) << text;
  fs::remove_all(dir);
}

using hook::StartMode;
namespace keys = platform::keys;

// The exit codes follow from the speed table: 14400 is at index 9 and gives 12, 38400 at index 18
// gives 21, and a CONNECT without a word has index -1 and gives 2. In the re-initialisation case
// the script holds back its RING until a second "ATZ\r" arrives, which happens only after the
// one-second Timeout has passed without a call.
INSTANTIATE_TEST_SUITE_P(
    Calls, FrontEndRun,
    ::testing::Values(
        Case{.name = "ErrorCorrectedConnectWithBanner",
             .extraConfig = "Banner=WELCOME.TXT\n",
             .steps = {{"ATZ\r", kOk}, {"", kRing}, {"ATA\r", "\r\nCONNECT 14400/ARQ/V42BIS\r\n"}},
             .exitCode = 12,
             .shown = {"\xFE Waiting for a call", "  CONNECT 14400/ARQ/V42BIS",
                       "! Incoming call at 14400bps", "\xFE Sending WELCOME.TXT"},
             .dadoz = "EXEBBS 14400 1 1954",
             // 84h goes out through outtab.dat's 7-bit block; Ctrl-Z ends the file.
             .modemGot = {"Hej{\r\n"},
             .modemNotGot = {"after the end"},
             .initAttempts = 1},
        Case{.name = "ConnectWithoutSpeed",
             .steps = {{"ATZ\r", kOk}, {"", kRing}, {"ATA\r", "\r\nCONNECT\r\n"}},
             .exitCode = 2,
             .shown = {"! Incoming call at 0bps"},
             .dadoz = "EXEBBS 0 1 1954"},
        Case{.name = "MissingBannerIsReportedAndTheCallStillGoesThrough",
             .extraConfig = "Banner=C:\\BBS\\NONE.TXT\n",
             .steps = {{"ATZ\r", kOk}, {"", kRing}, {"ATA\r", "\r\nCONNECT 2400\r\n"}},
             .exitCode = 7,
             .shown = {"% Error opening C:\\BBS\\NONE.TXT"},
             .dadoz = "EXEBBS 2400 1 1954"},
        Case{.name = "ErrorOnlyPrintsAndTheNextAttemptSucceeds",
             .steps = {{"ATZ\r", "\r\nERROR\r\n"}, {"ATZ\r", kOk}, {"", kRing},
                       {"ATA\r", "\r\nCONNECT 38400\r\n"}},
             .exitCode = 21,
             .shown = {"Error initializing modem"},
             .dadoz = "EXEBBS 38400 1 1954",
             .initAttempts = 2},
        Case{.name = "SilentModemFailsAfterFourAttempts",
             .exitCode = 1,
             .shown = {"% Could not initialize modem"},
             .initAttempts = 4,
             .attemptMs = 300},
        Case{.name = "EmptyModemInitWaitsForRingAtOnce",
             .extraConfig = "ModemInit=\n",
             .steps = {{"", kRing}, {"ATA\r", "\r\nCONNECT 1200\r\n"}},
             .exitCode = 5,
             .dadoz = "EXEBBS 1200 1 1954",
             .modemNotGot = {"ATZ"},
             .initAttempts = 0},
        Case{.name = "ReinitialisesAfterTimeoutUntilACallRings",
             .extraConfig = "Timeout=1\n",
             .steps = {{"ATZ\r", kOk}, {"ATZ\r", kOk}, {"", kRing}, {"ATA\r", "\r\nCONNECT 9600/LAPM\r\n"}},
             .exitCode = 10,
             .shown = {"! Incoming call at 9600bps"},
             .dadoz = "EXEBBS 9600 1 1954",
             .initAttempts = 2},
        Case{.name = "PickUpAnswersAtOnceAndNoCarrierEndsIt",
             .steps = {{"ATA\r", "\r\nNO CARRIER\r\n"}},
             .mode = StartMode::kPickUp,
             .exitCode = 1,
             .shown = {"\xFE Boink"},
             .modemNotGot = {"ATZ"},
             .initAttempts = 0},
        Case{.name = "PickUpWithoutAnswerString",
             .extraConfig = "AnswerStr=\n",
             .mode = StartMode::kPickUp,
             .exitCode = 1,
             .shown = {"% No Boink"},
             .modemNotGot = {"AT"}},
        Case{.name = "PickUpTimesOut",
             .extraConfig = "Timeout=1\n",
             .mode = StartMode::kPickUp,
             .exitCode = 1,
             .shown = {"\xFE Boink"}},
        Case{.name = "PickUpConnects",
             .steps = {{"ATA\r", "\r\nCONNECT 33600/V42\r\n"}},
             .mode = StartMode::kPickUp,
             .exitCode = 20,
             .dadoz = "EXEBBS 33600 1 1954"},
        Case{.name = "EscapeBusiesTheLine",
             .extraConfig = "MakeBusyStr=ATH1^M\n",
             .steps = {{"ATZ\r", kOk}},
             .keys = {keys::kEsc},
             .exitCode = 0,
             .shown = {"ESC - Exit", "! User break"},
             .modemGot = {"ATH1\r"}},
        Case{.name = "AltXLeaves",
             .steps = {{"ATZ\r", kOk}},
             .mode = StartMode::kNone,
             .keys = {'a', keys::kAltX},
             .exitCode = 0,
             .shown = {"! User break"}},
        Case{.name = "LockedConsoleIgnoresExitKeys",
             .steps = {{"ATZ\r", kOk}},
             .mode = StartMode::kLockedConsole,
             .keys = {keys::kEsc, keys::kCtrlC, keys::kAltX, keys::kF1},
             .exitCode = 2,
             .shown = {"! Local login"},
             .notShown = {"ESC - Exit", "User break"}},
        Case{.name = "ConfigurationErrorTouchesNoModem",
             .extraConfig = "Locked=1\n",
             .exitCode = 1,
             .shown = {"% Error in HOOK.CFG line 10\n  Field Locked, argument: 1"},
             .modemNotGot = {"AT"}},
        Case{.name = "MissingConfiguration",
             .exitCode = 1,
             .shown = {"% Could not open HOOK.CFG"},
             .noConfig = true},
        Case{.name = "NoDriver",
             .exitCode = 1,
             .shown = {"% FOSSIL not installed"},
             .noDriver = true}),
    [](const auto& row) { return row.param.name; });

TEST(StartModeTest, ThirdCharacterOfTheArgument) {
  struct Row {
    std::optional<std::string_view> argument;
    hook::StartMode mode;
  };
  // "1zC" shows that the letter's case matters, and "zc" that a "c" in second place does not
  // count.
  for (const auto& [argument, mode] :
       {Row{"1zcJ", StartMode::kBoard}, Row{"1zeJ", StartMode::kLockedConsole}, Row{"xxr", StartMode::kPickUp},
        Row{"1zC", StartMode::kNone}, Row{"zc", StartMode::kNone}, Row{std::nullopt, StartMode::kNone}}) {
    // Names the failing row; the fallback is needed because the last row has no argument.
    SCOPED_TRACE(argument.value_or("(none)"));
    EXPECT_EQ(hook::StartModeOf(argument), mode);
  }
}

}  // namespace
